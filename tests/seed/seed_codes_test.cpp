/*
 * Checks which codes FitsSeedField accepts for each miniSEED field: by length, with no cutting,
 * and only A-Z and 0-9, so lower case, spaces, dots, dashes and multi-byte characters are refused.
 * Empty fits a location but not a network or station. It also checks the rule texts SeedFieldRule
 * gives for the station and channel fields.
 */
#include "seed/seed_codes.h"

#include <gtest/gtest.h>

namespace {

TEST(SeedCodes, FitOnlyWhatTheFieldsHoldUncut) {
    const struct {
        SeedField field;
        const char* code;
        bool fits;
    } cases[] = {
        {SeedField::kNetwork, "XX", true},    {SeedField::kNetwork, "X", true},
        {SeedField::kNetwork, "", false},     {SeedField::kNetwork, "XXX", false},
        {SeedField::kNetwork, "xx", false},   {SeedField::kStation, "ABC12", true},
        {SeedField::kStation, "A", true},     {SeedField::kStation, "ABCDEF", false},
        {SeedField::kStation, "", false},     {SeedField::kStation, "AB C", false},
        {SeedField::kStation, "AB.C", false}, {SeedField::kStation, "\xd0\x9f", false},
        {SeedField::kLocation, "", true},     {SeedField::kLocation, "00", true},
        {SeedField::kLocation, "001", false}, {SeedField::kLocation, "-", false},
        {SeedField::kChannel, "BHZ", true},   {SeedField::kChannel, "BH", false},
        {SeedField::kChannel, "BHZZ", false}, {SeedField::kChannel, "bhz", false},
    };
    for (const auto& c : cases) {
        // The field is shown as its underlying integer value.
        SCOPED_TRACE(std::string("'") + c.code + "' in field " + std::to_string(int(c.field)));
        EXPECT_EQ(FitsSeedField(c.field, c.code), c.fits);
    }
    EXPECT_EQ(SeedFieldRule(SeedField::kStation), "1 to 5 characters of A-Z and 0-9");
    EXPECT_EQ(SeedFieldRule(SeedField::kChannel), "3 characters of A-Z and 0-9");
}

}  // namespace
