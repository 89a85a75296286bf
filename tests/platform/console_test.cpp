/*
 * Tests the console output functions through a capture of what reaches the sink. ConsolePrint
 * formats printf-style and adds one line feed per call, even after a text that already ends in
 * one. ConsolePrintText passes text through without reading '%' as a format. Both deliver long
 * messages whole, and ConsolePrint returns 0 on success and -1 when the sink's write gives -1.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/console_capture.h"

namespace {

using testsupport::ConsoleCapture;

TEST(Console, FormatsAndAddsOneLineFeedPerCall) {
    ConsoleCapture capture;
    EXPECT_EQ(ConsolePrint("%4d  %2d | %02d | %6.2f | %s", 2005, 3, 7, 100.0, "x"), 0);
    EXPECT_EQ(ConsolePrint("Done!\n"), 0);
    ASSERT_EQ(capture.Messages().size(), 2u);
    EXPECT_EQ(capture.Messages()[0], "2005   3 | 07 | 100.00 | x\n");
    EXPECT_EQ(capture.Messages()[1], "Done!\n\n");  // the line and an empty line
}

TEST(Console, CompleteTextIsNeverReadAsFormat) {
    ConsoleCapture capture;
    ConsolePrintText("File open error '/data/100%s%d/x'");
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Messages()[0], "File open error '/data/100%s%d/x'\n");
}

TEST(Console, LongMessagesArriveWhole) {
    ConsoleCapture capture;
    const std::string path(40000, 'p');
    ConsolePrint("File create error '%s'", path.c_str());
    ConsolePrintText(path);
    ASSERT_EQ(capture.Messages().size(), 2u);
    EXPECT_EQ(capture.Messages()[0], "File create error '" + path + "'\n");
    EXPECT_EQ(capture.Messages()[1], path + "\n");
}

TEST(Console, MessageJustAtTheWorkingBufferSize) {
    ConsoleCapture capture;
    // The lengths sit around 16000, so one with its line feed fits the working buffer and the
    // others exceed it.
    for (size_t length : {15998u, 15999u, 16000u}) {
        const std::string text(length, 'a');
        ConsolePrint("%s", text.c_str());
        ConsolePrintText(text);
    }
    ASSERT_EQ(capture.Messages().size(), 6u);
    for (const std::string& message : capture.Messages()) {
        // The first character that is not 'a' being the last one means each message is the text
        // with a single line feed added.
        EXPECT_EQ(message.find_first_not_of('a'), message.size() - 1);
        EXPECT_EQ(message.back(), '\n');
    }
}

TEST(Console, FailedSinkWriteGivesMinusOne) {
    SetConsoleSink([](std::string_view) { return -1; });
    EXPECT_EQ(ConsolePrint("x"), -1);
    SetConsoleSink(nullptr);
}

}  // namespace
