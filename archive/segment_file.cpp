#include "archive/segment_file.h"

#include "archive/archive_writer.h"
#include "platform/file_io.h"

void MakeDirectory(const char* path) {
    platform::MakeDir(path);
}

void CArchiveWriter::BuildSegmentHeader(char* area, int station, int channel) const {
    const CStationEntry& entry = *m_stations[static_cast<size_t>(station)];
    const CSegmentBuffer& buffer = *entry.m_channels[static_cast<size_t>(channel)];
    FormatSegmentHeader(area, entry.m_strName, buffer.m_strChannel, buffer.m_sampleRate,
                        buffer.m_segmentStart);
}
