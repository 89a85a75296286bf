// The archive writer's catalogue operations, with the contracts of their declarations: each
// carried out by a row operation of the catalogue library (catalogue/segment_rows.h), while the
// writer keeps its station totals in step, prints what failed and notes what was not filed.

#include <fcntl.h>

#include <optional>
#include <utility>

#include "archive/append_rule.h"
#include "archive/archive_writer.h"
#include "catalogue/segment_rows.h"
#include "catalogue/sql_text.h"
#include "catalogue/stored_size.h"
#include "platform/console.h"
#include "platform/database.h"
#include "platform/file_io.h"

namespace {

// Prints a database error as it was raised: the text, unchanged, then its own line end.
void PrintDatabaseError(const CDBException& error) {
    ConsolePrintText(error.m_strError + "\n");
}

}  // namespace

bool CArchiveWriter::FindAppendableSegment(const char* sta, const char* ch, double sps,
                                           double tStart, double duration, int32_t maxMinutes,
                                           std::string* outPath, double* outTbegin,
                                           double* outTqty) {
    FoundSegment found;
    return FindAppendableSegment(sta, ch, sps, tStart, duration, maxMinutes, outPath, outTbegin,
                                 outTqty, &found);
}

bool CArchiveWriter::FindAppendableSegment(const char* sta, const char* ch, double sps,
                                           double tStart, double duration, int32_t maxMinutes,
                                           std::string* outPath, double* outTbegin, double* outTqty,
                                           FoundSegment* found) {
    *found = FoundSegment();
    // The row judged is the one that ends first, the only one that can end where the new
    // samples begin (kSelectSegmentsEndingFrom says how rows that end together are ordered).
    FoundSegment row;
    try {
        row = SelectFirstSegmentEndingFrom(m_pDatabase, m_strCreator, sta, ch,
                                           SqlFixedPointValue(tStart - 1.5 / sps));
    } catch (const CDBException& error) {
        PrintDatabaseError(error);
        NoteNotAllFiled();
        return false;
    }
    if (!row) return false;
    *outTbegin = row.Row().m_TBEGIN;
    *outTqty = row.Row().m_TQTY;
    // Only the first row is judged.
    if (!JudgeAppend(*outTbegin, *outTqty, row.Row().m_SPS, sps, tStart, duration, maxMinutes)
             .appendable)
        return false;
    *outPath = row.Row().m_CPATH;
    *found = std::move(row);
    return true;
}

void CArchiveWriter::UpdateSegmentRecord(const char* cpath, const char* sta, const char* ch,
                                         double tbegin, double tqty, double sps, int32_t gain,
                                         int32_t datatype) {
    UpdateSegmentRecord(cpath, sta, ch, tbegin, tqty, sps, gain, datatype, FoundSegment());
}

void CArchiveWriter::UpdateSegmentRecord(const char* cpath, const char* sta, const char* ch,
                                         double tbegin, double tqty, double sps, int32_t gain,
                                         int32_t datatype, FoundSegment found) {
    const SegmentRowValues values{cpath, sta, ch, m_strCreator, tbegin, tqty, sps, gain, datatype};
    // The row FindAppendableSegment has just read is edited as read: no second selection.
    // Should that row have gone since, or a second row of its path have come, the change
    // touches no row and the path is selected again below, as it would have been anyway.
    if (found && found.Row().m_CPATH == cpath) {
        try {
            const RowChange change = RewriteFoundRow(found, values);
            m_knownTotals.Replace(&*change.before, &change.after);
            return;
        } catch (const CDBException&) {
            ForgetCatalogueState();
        }
    }
    try {
        const RowChange change = WriteRowOfPath(m_pDatabase, values);
        m_knownTotals.Replace(change.before ? &*change.before : nullptr, &change.after);
    } catch (const CDBException& error) {
        ReportFailedChange(error);
    }
}

void CArchiveWriter::AddSegmentRecord(const char* cpath, const char* sta, const char* ch,
                                      double tbegin, double tqty, double sps, int32_t gain,
                                      int32_t datatype) {
    AddSegmentRow({cpath, sta, ch, m_strCreator, tbegin, tqty, sps, gain, datatype});
}

bool CArchiveWriter::AddSegmentRow(const SegmentRowValues& values) {
    try {
        const RowChange change = ReplaceRowOfPath(m_pDatabase, values);
        if (change.before) m_knownTotals.Replace(&*change.before, nullptr);
        m_knownTotals.Replace(nullptr, &change.after);
        return true;
    } catch (const CDBException& error) {
        ReportFailedChange(error);
        return false;
    }
}

bool CArchiveWriter::DeleteSegmentRecord(const char* cpath) {
    // Which rows go, and so which totals change, is not known here.
    ForgetCatalogueState();
    if (DeleteRowsOfPath(m_pDatabase, cpath)) return true;
    NoteNotAllFiled();
    return false;
}

bool CArchiveWriter::TakeSegmentRecords(const char* cpath, FoundSegment* removed) {
    FoundSegment first;
    try {
        first = SelectFirstRowOfPath(m_pDatabase, cpath);
    } catch (const CDBException& error) {
        PrintDatabaseError(error);
        NoteNotAllFiled();
        return false;
    }
    // One statement for every row of the path, as a delete by path always was.
    if (!DeleteSegmentRecord(cpath)) return false;
    if (first) *removed = std::move(first);
    return true;
}

void CArchiveWriter::RestoreSegmentRecord(FoundSegment& removed) {
    try {
        const RowContribution after = ReinsertRow(removed);
        m_knownTotals.Replace(nullptr, &after);
    } catch (const CDBException& error) {
        ReportFailedChange(error);
    }
}

std::optional<double> CArchiveWriter::ReadStationSum(const char* sta) {
    std::optional<double> sum = SelectStationSum(m_pDatabase, m_strCreator, sta);
    if (!sum) NoteNotAllFiled();
    return sum;
}

uint64_t CArchiveWriter::StationStoredSize(const char* sta) {
    return ByteCountFromDouble(ReadStationSum(sta).value_or(0));
}

void CArchiveWriter::ReportFailedChange(const CDBException& error) {
    ForgetCatalogueState();
    PrintDatabaseError(error);
    NoteNotAllFiled();
}

void CArchiveWriter::ForgetCatalogueState() {
    m_knownTotals.ForgetAll();
}

bool CArchiveWriter::FileExists(const char* fullPath) {
    // Non-blocking, so that a FIFO in the archive cannot hang the run.
    platform::UniqueFd file(platform::OpenFile(fullPath, O_RDONLY | O_NONBLOCK));
    return file.Valid();
}

void CArchiveWriter::WriteKeptRow(const CStationEntry& entry, CSegmentBuffer& buffer) {
    KeptSegment& kept = buffer.m_kept;
    if (!kept || kept.unwrittenFlushes == 0) return;
    kept.unwrittenFlushes = 0;
    // The start stays as the row holds it; the station's total has counted the new length
    // flush by flush already.
    const SegmentRowValues values{
        kept.row.Row().m_CPATH, entry.m_strName,         buffer.m_strChannel,
        m_strCreator,           kept.row.Row().m_TBEGIN, kept.tqty,
        buffer.m_sampleRate,    kSegmentRowGain,         kSegmentRowDataTypeFloat};
    try {
        RewriteFoundRow(kept.row, values);
        return;
    } catch (const CDBException&) {
        ForgetCatalogueState();
    }
    // The row has gone, or a second row of its path has come: the path is selected again, as
    // a fresh read would have found it; the next flush asks the catalogue.
    kept = KeptSegment();
    try {
        WriteRowOfPath(m_pDatabase, values);
    } catch (const CDBException& error) {
        ReportFailedChange(error);
    }
}

void CArchiveWriter::WriteKeptRows(const char* sta, bool forget) {
    for (auto& entry : m_stations) {
        if (entry->m_strName != sta) continue;
        for (auto& buffer : entry->m_channels) {
            WriteKeptRow(*entry, *buffer);
            if (forget) buffer->m_kept = KeptSegment();
        }
    }
}

void CArchiveWriter::KeepRow(CSegmentBuffer& buffer, FoundSegment row, double tqty) {
    KeptSegment& kept = buffer.m_kept;
    kept = KeptSegment();
    kept.readTbegin = ReadBack(row.Row().m_TBEGIN);
    kept.readSps = ReadBack(row.Row().m_SPS);
    kept.row = std::move(row);
    SetKeptLength(kept, tqty);
}

void CArchiveWriter::SetKeptLength(KeptSegment& kept, double tqty) {
    kept.tqty = tqty;
    kept.readTqty = ReadBack(tqty);
}

double CArchiveWriter::ReadBack(double value) {
    if (!m_readBack) m_readBack = DoubleReadBack::Of(m_pDatabase);
    return (*m_readBack)(value);
}
