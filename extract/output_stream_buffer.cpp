/*
 * Buffers stream bytes in a 64 KiB put area and hands them to the ExtractOutput when the area
 * fills or the stream syncs; the first OutputFailure is kept, and every later drain fails.
 */
#include "extract/output_stream_buffer.h"

namespace {

constexpr size_t kBufferBytes = 64 * 1024;

}  // namespace

OutputStreamBuffer::OutputStreamBuffer(ExtractOutput* output)
    : output_(output), buffer_(kBufferBytes) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool OutputStreamBuffer::Drain() {
    if (failure_) return false;
    try {
        output_->Write(pbase(), static_cast<size_t>(pptr() - pbase()));
    } catch (const OutputFailure& failure) {
        failure_ = failure;
        return false;
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return true;
}

OutputStreamBuffer::int_type OutputStreamBuffer::overflow(int_type c) {
    // The full area is drained first, so that the emptied area has room to store c; an eof
    // argument only drains.
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int OutputStreamBuffer::sync() {
    return Drain() ? 0 : -1;
}
