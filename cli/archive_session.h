#pragma once
// What every command starts from: the configuration as korvane reads it, and the catalogue.

#include <string>

#include "cli/command_failure.h"
#include "cli/command_line.h"
#include "config/configuration.h"
#include "platform/database.h"

struct ArchiveSettings {
    DatabaseSettings database;  // data source, user, password and DIR of the configuration
    std::string dataRoot;       // where the catalogue paths lie: --data-root, else DIR
    std::string creator;        // CREATER of the rows to read
    std::string primaryFile;    // the configuration files read, for the keys a command adds
    std::string fallbackFile;
};

// Reads the configuration with korvane's rules: the primary file (--ini, else ./korvane.ini),
// then the fallback file (KRO_INI, else /etc/kro.ini). Never fails: missing values take their
// defaults.
ArchiveSettings ReadArchiveSettings(const SharedOptions& shared);

// Opens `database` (closed) on the catalogue of `settings`. Throws CommandFailure with
// `failureStatus` and the driver's text, the password masked, when it cannot be opened.
void OpenCatalogue(CDatabase& database, const ArchiveSettings& settings,
                   int failureStatus = kUsageStatus);

// The driver's text of a catalogue failure on one line, the password masked.
std::string CatalogueText(const std::string& driverText, const ArchiveSettings& settings);
