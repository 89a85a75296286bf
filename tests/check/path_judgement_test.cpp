// The judgement of one path: which findings a row and its file give, which of them the repair
// sets right, and the steps it takes, in their order.

#include "check/path_judgement.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "segment/segment_header.h"

namespace {

// Checks that JudgeRows and JudgeOrphan turn the catalogue rows of one path and the facts of its
// file into findings and repair steps. Row, Header, File and NoFile build a consistent 50 s
// segment and the ways its file can differ from it. Shown flattens each PathVerdict into one
// string, so every table case states the findings, which of them the repair sets right, and the
// steps in their order. JudgeRows gets every row that claims one path; JudgeOrphan gets a file
// that no row claims.
const std::string kStation = "ABC";
const std::string kPath = "ABC\\07\\01022003-071500-BHZ.ABC";
// 2003-02-01 07:15:00.25; the segment's row claims 50 s at 100 samples per second.
constexpr double kStart = 12084 * 86400.0 + 7 * 3600 + 15 * 60 + 0.25;
// The size of a file that matches Row(): 512 header bytes and 50 s at 100 samples per second, so
// 5000 samples of 4 bytes, 20512 bytes in all. The other sizes in the tables follow the same rule.
constexpr int64_t kFull = 512 + 4 * 5000;

StationRow Row() {
    // Among these, kStart is tbegin, 50.0 is tqty and 512 is foff. The otherOffset row below
    // breaks foff by setting it to 1024.
    return {kPath, "BHZ", 100.0, 1, 3, kStart, 50.0, 512};
}

std::string Header(const std::string& station = kStation, double start = kStart,
                   const std::string& channel = "BHZ") {
    // The header is formatted into a fixed-size buffer and returned whole, so File can cut it like
    // a real file's first bytes. Its defaults agree with Row().
    char area[kSegmentHeaderSize];
    FormatSegmentHeader(area, station, channel, 100.0, start);
    return std::string(area, sizeof area);
}

FileFacts File(int64_t size, std::string head = Header()) {
    FileFacts file;
    file.state = FileFacts::State::kPresent;
    file.size = size;
    // A file shorter than its header shows only the bytes it has. File(300) keeps 300 header
    // bytes, which the "header cut short" case judges as a header finding.
    if (static_cast<int64_t>(head.size()) > size) head.resize(static_cast<size_t>(size));
    file.head = head;
    return file;
}

FileFacts NoFile(FileFacts::State state, std::string error = "") {
    FileFacts file;
    file.state = state;
    file.error = std::move(error);
    return file;
}

// A verdict in short: its findings ("+" when the repair sets them right), then its steps with
// their values.
std::string Shown(const PathVerdict& verdict) {
    std::string text;
    for (const Finding& finding : verdict.findings)
        text += std::string(FindingKindName(finding.kind)) + (finding.repairable ? "+ " : "- ");
    text += "|";
    for (const RepairStep& step : verdict.steps) {
        switch (step.kind) {
            case RepairStep::Kind::kDeleteRows:
                text += " delete";
                break;
            case RepairStep::Kind::kReplaceRows:
                // PrintToString writes tqty in its shortest form, such as 40 or 52.5, while the
                // cut length below is a whole byte count.
                text += " replace " + testing::PrintToString(step.row.tqty);
                break;
            case RepairStep::Kind::kSetLength:
                text += " length " + testing::PrintToString(step.tqty);
                break;
            case RepairStep::Kind::kAddRow:
                text += " add " + testing::PrintToString(step.row.tqty);
                break;
            case RepairStep::Kind::kCutFile:
                text += " cut " + std::to_string(step.length);
                break;
            case RepairStep::Kind::kRemoveFile:
                text += " remove";
                break;
        }
    }
    return text;
}

TEST(PathJudgement, RowsAgainstTheirFile) {
    struct Case {
        const char* what;
        std::vector<StationRow> rows;
        FileFacts file;
        const char* expected;
        // False covers a missing file whose rows may not be deleted, as when the station's
        // directory is gone. The loss is then reported with no step.
        bool mayDeleteMissing = true;
    };
    StationRow noLength = Row();
    noLength.tqty.reset();
    StationRow otherOffset = Row();
    otherOffset.foff = 1024;
    StationRow shorterClaim = Row();
    shorterClaim.tqty = 40.0;
    StationRow outside = Row();
    outside.cpath = "..\\ABC\\07\\x";
    StationRow claimsNothing = Row();
    claimsNothing.tqty = 0.0;
    // 512 + 4 * 4000 holds 4000 whole samples, so 40 s and a row shortened to 40. Two bytes more
    // leave a partial sample, cut back to 16512. kFull + 3 still holds 5000 whole samples, so only
    // the cut to 20512 follows.
    const Case cases[] = {
        {"consistent", {Row()}, File(kFull), "|"},
        {"missing", {Row()}, NoFile(FileFacts::State::kAbsent), "missing+ | delete"},
        {"missing, the station's directory gone",
         {Row()},
         NoFile(FileFacts::State::kAbsent),
         "missing- |",
         false},
        {"unreadable",
         {Row()},
         NoFile(FileFacts::State::kUnopenable, "Permission denied"),
         "missing- |"},
        {"a directory",
         {Row()},
         NoFile(FileFacts::State::kNotRegular, "a directory"),
         "missing- |"},
        // The row claims less first, then the partial sample goes.
        {"short", {Row()}, File(512 + 4 * 4000), "short+ | length 40"},
        {"short and ragged",
         {Row()},
         File(512 + 4 * 4000 + 2),
         "short+ ragged+ | length 40 cut 16512"},
        {"long", {Row()}, File(512 + 4 * 5250), "long+ | length 52.5"},
        {"long by a partial sample", {Row()}, File(kFull + 3), "long+ ragged+ | cut 20512"},
        // Rows before the file, so that no row is left claiming a file that is gone.
        {"no sample left", {Row()}, File(512), "short+ | delete remove"},
        {"header cut short", {Row()}, File(300), "header+ short+ | delete remove"},
        // A header that disagrees: nothing grows and no byte goes, but no row keeps claiming
        // samples that are not there.
        {"other station, long", {Row()}, File(512 + 4 * 5250, Header("ABD")), "header- long- |"},
        {"other station, short and ragged",
         {Row()},
         File(512 + 4 * 4000 + 1, Header("ABD")),
         "header- short+ ragged- | length 40"},
        {"other start", {Row()}, File(kFull, Header(kStation, kStart + 1)), "header- |"},
        {"other data offset", {otherOffset}, File(kFull), "header- |"},
        {"no length", {noLength}, File(kFull), "long+ | length 50"},
        {"duplicate", {Row(), Row()}, File(kFull), "duplicate+ | replace 50"},
        {"duplicate, the row that claims the file kept",
         {shorterClaim, Row()},
         File(kFull),
         "duplicate+ | replace 50"},
        {"duplicate and short",
         {Row(), Row()},
         File(512 + 4 * 4000),
         "duplicate+ short+ | replace 40"},
        {"duplicate and missing",
         {Row(), Row()},
         NoFile(FileFacts::State::kAbsent),
         "missing+ duplicate+ | delete"},
        {"outside", {outside, outside}, File(kFull), "outside- duplicate- |"},
        {"reached through a link leaving the data root",
         {Row()},
         NoFile(FileFacts::State::kOutside, "a symbolic link leaving the data root"),
         "outside- |"},
        // What the removal of a second copy leaves when stopped after the cut: it goes.
        {"no sample, and its row claims none",
         {claimsNothing},
         File(512),
         "overlap+ | delete remove"},
        {"samples, and its row claims none", {claimsNothing}, File(kFull), "long+ | length 50"},
    };
    // All rows of a case share one cpath, so the first row's path stands for the path judged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            Shown(JudgeRows(kStation, c.rows.front().cpath, c.rows, c.file, c.mayDeleteMissing)),
            c.expected);
    }
}

TEST(PathJudgement, ARowWrittenAgainKeepsItsExactStart) {
    StationRow row = Row();
    // This start differs from the header's kStart by 0.123456 s. The one replacing row must carry
    // it unchanged.
    row.tbegin = kStart + 0.123456;
    const PathVerdict verdict = JudgeRows(kStation, kPath, {row, row}, File(kFull), true);
    ASSERT_EQ(verdict.steps.size(), 1u);
    const SegmentRowValues expected{kPath, kStation, "BHZ", "", kStart + 0.123456,
                                    50.0,  100.0,    1,     3};
    EXPECT_EQ(verdict.steps[0].row, expected);
}

TEST(PathJudgement, FilesWithoutARow) {
    const double whole = kStart - 0.25;  // the header's start, to the whole second
    struct Case {
        const char* what;
        std::string cpath;
        FileFacts file;
        const char* expected;
    };
    // An orphan's row takes its length from its whole samples: 20512 bytes give 5000 samples, so
    // 50 s. File(514) has 2 bytes past the header and no whole sample, so the file goes and no row
    // is added.
    const Case cases[] = {
        {"orphan", kPath, File(kFull), "orphan+ | add 50"},
        {"orphan, ragged", kPath, File(kFull + 2), "orphan+ ragged+ | add 50 cut 20512"},
        {"no whole sample", kPath, File(514), "orphan+ ragged+ | remove"},
        {"unreadable header", kPath, File(kFull, std::string(512, 'x')), "orphan- header- |"},
        {"another station's header", kPath, File(kFull, Header("ABD")), "orphan- header- |"},
        {"named for another start", "ABC\\07\\01022003-071501-BHZ.ABC", File(kFull),
         "orphan- header- |"},
        {"cannot be opened", kPath, NoFile(FileFacts::State::kUnopenable, "Permission denied"),
         "orphan- |"},
        {"gone meanwhile", kPath, NoFile(FileFacts::State::kAbsent), "|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PathVerdict verdict = JudgeOrphan(kStation, c.cpath, c.file);
        EXPECT_EQ(Shown(verdict), c.expected);
        // The row is checked only where one is added. It starts at the whole second, not at kStart
        // with its 0.25 s.
        if (!verdict.steps.empty() && verdict.steps[0].kind == RepairStep::Kind::kAddRow) {
            const SegmentRowValues expected{kPath, kStation, "BHZ", "", whole, 50.0, 100.0, 1, 3};
            EXPECT_EQ(verdict.steps[0].row, expected);
        }
    }
}

}  // namespace
