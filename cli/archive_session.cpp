/*
 * Builds the settings every command shares and turns catalogue failures into one-line messages.
 * ReadArchiveSettings gathers the configuration file paths, the database settings, the data root
 * and the creator, letting command-line values win; OpenCatalogue opens the database on them and
 * reports any failure through CatalogueText, which masks the password.
 */
#include "cli/archive_session.h"

#include "cli/command_failure.h"

ArchiveSettings ReadArchiveSettings(const SharedOptions& shared) {
    ArchiveSettings settings;
    settings.primaryFile = shared.ini.empty() ? PrimaryConfigPath() : shared.ini;
    settings.fallbackFile = FallbackConfigPath();
    settings.database = ReadDatabaseSettings(settings.primaryFile, settings.fallbackFile);
    // --data-root, when given, wins over the DIR of the configuration.
    settings.dataRoot = shared.dataRoot.value_or(settings.database.dataRoot);
    settings.creator = shared.creator;
    return settings;
}

std::string CatalogueText(const std::string& driverText, const ArchiveSettings& settings) {
    // Diagnostic records come one per line; the message takes one.
    std::string text = WithoutPassword(driverText, settings.database.password);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // The trailing newlines are already gone, so "a\nb\n" ends as "a b", with no trailing space.
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    return text.empty() ? "failed without a message from the driver" : text;
}

void OpenCatalogue(CDatabase& database, const ArchiveSettings& settings, int failureStatus) {
    const std::string what = "catalogue " + settings.database.shownConnect;
    try {
        if (database.OpenEx(settings.database.connect)) return;
        // OpenEx returning false brings no driver text, so the empty string yields the fixed
        // fallback message.
        throw CommandFailure{failureStatus, what, CatalogueText("", settings)};
    } catch (const CDBException& error) {
        throw CommandFailure{failureStatus, what, CatalogueText(error.m_strError, settings)};
    }
}
