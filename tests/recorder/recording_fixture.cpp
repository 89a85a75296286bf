/*
 * Implements the RecordingTest fixture. The constructor resets the shared recording globals, and
 * Write creates the recording file and reopens it. WriteAndRead then reads the header into
 * header_. Resize changes the file's length after it is written.
 */
#include "tests/recorder/recording_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include "recorder/header_reader.h"
#include "recorder/recording_objects.h"

// dir_ is declared before path_, so the temporary folder exists when the path is built.
RecordingTest::RecordingTest() : path_(dir_.File("recording.dat")) {
    // gChannelTable and gRecordingInfo are globals that outlive each test, so every test starts
    // from empty values.
    gChannelTable.Clear();
    gRecordingInfo = RecordingInfo();
}

RecordingTest::~RecordingTest() = default;

void RecordingTest::Write(const recwriter::RecordingPlan& plan) {
    const std::string failure = recwriter::WriteRecording(path_, plan);
    // An ASSERT here ends only Write, not the test; WriteAndRead checks for that below.
    ASSERT_EQ(failure, "");
    Open();
}

void RecordingTest::Resize(long long length) {
    ASSERT_EQ(truncate(path_.c_str(), length), 0);
}

void RecordingTest::Open() {
    fd_ = platform::UniqueFd(platform::OpenFile(path_.c_str(), O_RDONLY));
    ASSERT_TRUE(fd_.Valid());
}

int RecordingTest::WriteAndRead(const recwriter::RecordingPlan& plan) {
    Write(plan);
    // -1 cannot be confused with the reader's own results of 0 and 1.
    if (HasFatalFailure()) return -1;
    return ReadRecordingHeader(fd_.Get(), header_);
}
