#pragma once
// Segment files on disk: the directories the writer makes for them. Their format and names
// are the segment library's (segment/).

#include "segment/segment_header.h"
#include "segment/segment_layout.h"
#include "segment/segment_path.h"

// Creates one directory level (mode 0777 before umask). An existing directory or a missing
// parent makes it fail without notice: the file creation that follows reports the problem.
void MakeDirectory(const char* path);
