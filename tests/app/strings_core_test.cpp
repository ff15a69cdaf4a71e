// The program's string table: one text per id across every table the program
// registers, both languages present, the texts the messages are quoted with.
#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "platform/StringTable.h"
#include "resources/app/AppCommands.h"
#include "resources/app/AppStrings.h"
#include "resources/engine/EngineStrings.h"

namespace corvale {
namespace {

TEST(AppStrings, NoTwoTablesRegisterOneId)
{
    RegisterFileExceptionStrings();
    RegisterEngineStrings();
    RegisterAppStrings();
    RegisterAppStrings(); // once is enough; again changes nothing
    EXPECT_EQ(DuplicateStringIds(), std::vector<int>{});
}

TEST(AppStrings, TextsInBothLanguages)
{
    RegisterAppStrings();
    struct Case {
        int id;
        const char* english;
    };
    const Case cases[] = {
        {IDS_ILLEGAL_OPERATION, "This program has performed an illegal operation and will be shut down."},
        {IDS_TOO_SMALL_SIZE, "Too Small Size"},
        {IDS_INCORRECT_BIT_COUNT, "Incorrect Bit Count"},
        {IDS_SCAN_FAILURE, "Scan failure"},
        {IDS_PRINT_CANCELED, "Print canced"},
        {IDS_PRINTER_NOT_INSTALLED, "Printer no correctly installed"},
        {IDS_MEMORY_INFO, "Total Physical Memory:\t\t%d (KB)\nAvailalde Physical Memory:\t%d (KB)\nTotal "
                          "Availalde Memory:\t\t%d (KB)\nSystem Resources:\t\t%d %%"},
        {IDS_DISK_SPACE, "Current Disk(%c:) Avail Space:\t%d (MB)"},
        {ID_INDICATOR_READY, "       Ready            "},
        {ID_INDICATOR_COORD, "                                "},
        {ID_REPEAT_DISPLAY, "Repeat Diaplay\nRepeat"},
        {ID_SHOW_LAYERS_BUTTON, "Show Layer Dialog \nLayer"},
        {IDS_APP_TITLE, "Lumo"},
        {IDS_TITLE_BLANK1, " "},
        {IDS_BIT, "bit"},
        {IDS_BITS, "bits"},
    };
    for (const Case& c : cases) {
        SetLanguage(Language::English);
        EXPECT_EQ(LoadString(c.id), c.english) << c.id;
        SetLanguage(Language::Chinese);
        EXPECT_FALSE(LoadString(c.id).empty()) << c.id;
    }
    // Both bit words are one Chinese word.
    EXPECT_EQ(LoadString(IDS_BIT), "位");
    EXPECT_EQ(LoadString(IDS_BITS), "位");
    UseLocaleLanguage();
}

} // namespace
} // namespace corvale
