/*
 * Formats each report line as tab-separated fields and passes it to the line sink. Every path,
 * name and detail first goes through PrintableText, so a control byte in one of them is shown as
 * \xNN and cannot split a field or a line.
 */
#include "check/check_report.h"

#include <stdio.h>

#include "platform/printable_text.h"

std::string Printable(const std::string& text) {
    return PrintableText(text);
}

void CheckReport::Finding(const std::string& cpath, const ::Finding& finding) const {
    lines_(std::string(FindingKindName(finding.kind)) + "\t" + Printable(cpath) + "\t" +
           Printable(finding.detail));
}

void CheckReport::Action(const std::string& cpath, const std::string& action) const {
    lines_("repair\t" + Printable(cpath) + "\t" + Printable(action));
}

void CheckReport::Summary(const std::string& station, const StationTally& tally) const {
    std::string text = std::to_string(tally.rows) + " rows, " + std::to_string(tally.files) +
                       " segment files, " + std::to_string(tally.otherFiles) + " other files; ";
    // Each count is printed in the order of kFindingKinds, so tally.kinds[i] must be kept under
    // the same index. For example: "missing 0, short 2, long 0, ...".
    for (size_t i = 0; i < kFindingKinds.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::string(FindingKindName(kFindingKinds[i])) + " " +
                std::to_string(tally.kinds[i]);
    }
    // Repaired and left come after all nine kind counts, closing the line that the header's format
    // describes.
    text += "; repaired " + std::to_string(tally.repaired) + ", left " + std::to_string(tally.left);
    lines_("summary\t" + Printable(station) + "\t" + text);
}
