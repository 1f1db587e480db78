/*
 * Converts between the bytes of a RIFF WAVE file and the float samples of an AudioFile, without
 * touching files. Decoding first walks the chunks to find the format and the data, then checks
 * them, then converts; encoding writes a 44-byte header and the samples. Both sides share one
 * format number: the bits per sample in the low byte, with riffFloatFormat added for float.
 */
#include "common/riff_wave.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Little-endian, built from the last byte down: 34 12 gives 0x1234. The caller makes sure that
// `bytes` bytes are there.
std::uint32_t le(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

// Low byte first. Higher bytes beyond `bytes` are dropped, so a 24-bit -1 goes out as FF FF FF.
void put(std::vector<unsigned char>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
}

// The array type admits only four-character literals; the terminating zero is not written.
void putTag(std::vector<unsigned char>& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<unsigned char>(tag[i]));
    }
}

// Float to PCM as libsndfile writes it with clipping on, so both builds of the tool write
// the same file: scaled to 32 bits in single precision (by 0x7FFFFFFF, rounded to nearest,
// clipped instead of wrapped), then the low bytes dropped for 16 and 24 bits.
std::int32_t pcmSample(float s, int bits) {
    // As a float the constant rounds to 2147483648, so 1.0 lands on the upper limit and is
    // clipped, giving 32767 at 16 bits. 0.5 gives 16384 and -1.0 gives -32768.
    const float scaled = s * 2147483647.0f;
    std::int32_t v = 0;
    if (scaled >= 2147483647.0f) {
        v = 2147483647;
    } else if (scaled <= -2147483648.0f) {
        v = -2147483647 - 1;
    } else {
        v = static_cast<std::int32_t>(std::lrintf(scaled));
    }
    // The shift rounds down, not towards zero: a tiny negative sample becomes -1, not 0.
    return v >> (32 - bits);
}

constexpr std::uint32_t tagPcm = 1;
constexpr std::uint32_t tagFloat = 3;
constexpr std::uint32_t tagExtensible = 0xFFFE;

}   // namespace

bool decodeRiffWave(const std::vector<unsigned char>& bytes, AudioFile& audio, std::string& error) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    std::uint32_t tag = 0, channels = 0, rate = 0, bits = 0;
    const unsigned char* data = nullptr;
    std::size_t dataBytes = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const unsigned char* chunk = bytes.data() + at;
        const std::size_t size = le(chunk + 4, 4);
        const std::size_t available = bytes.size() - at - 8;
        // The fields read here end at byte 16 of the chunk body, so a shorter or cut-off format
        // chunk is passed over.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && size <= available) {
            tag = le(chunk + 8, 2);
            channels = le(chunk + 10, 2);
            rate = le(chunk + 12, 4);
            bits = le(chunk + 22, 2);
            if (tag == tagExtensible && size >= 40) {
                tag = le(chunk + 32, 2);   // the first two bytes of the sub-format GUID
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Only noted here and converted after the loop, so the chunks may come in either
            // order. If one is repeated, the last counts.
            data = chunk + 8;
            dataBytes =
                size <= available ? size : available;   // a truncated file keeps what it has
        }
        // Chunks are padded to an even length that their size leaves out: a size of 5 moves on by
        // 14, header included.
        at += 8 + size + (size & 1);
    }
    // Zero channels also covers a format chunk that states none, and would otherwise divide by
    // zero below.
    if (channels == 0 || data == nullptr) {
        error = "no format or data chunk";
        return false;
    }
    const bool isFloat = tag == tagFloat && bits == 32;
    if (!(isFloat || (tag == tagPcm && (bits == 16 || bits == 24 || bits == 32)))) {
        error = "unsupported WAV sample format (tag " + std::to_string(tag) + ", " +
                std::to_string(bits) + " bits)";
        return false;
    }
    if (channels > 2) {
        error = std::to_string(channels) + " channels (only mono and stereo are rendered)";
        return false;
    }
    const std::size_t width = bits / 8;
    // Drops an incomplete last frame: 10 bytes of 16-bit stereo make 2 whole frames, so 4 samples.
    const std::size_t count = dataBytes / (width * channels) * channels;
    audio.sampleRate = static_cast<float>(rate);
    audio.channels = static_cast<int>(channels);
    audio.format = isFloat ? riffFloatFormat | 32 : static_cast<int>(bits);
    audio.formatName = isFloat ? "WAV, 32 bit float" : "WAV, " + std::to_string(bits) + " bit PCM";
    audio.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = data + i * width;
        if (isFloat) {
            const std::uint32_t raw = le(p, 4);
            std::memcpy(&audio.samples[i], &raw, 4);
        } else {
            // Sign-extend from the top byte, then scale as libsndfile does (by 2^(bits-1)).
            const std::int32_t v =
                static_cast<std::int32_t>(le(p, static_cast<int>(width)) << (32 - bits));
            // The sample sits in the top bits, so one divisor serves all widths: 16-bit 0x4000
            // becomes 0x40000000, which is 0.5. A double holds any 32-bit value exactly, leaving
            // the cast to float as the only rounding.
            audio.samples[i] = static_cast<float>(static_cast<double>(v) / 2147483648.0);
        }
    }
    return true;
}

// `format` sets the layout, not audio.format. The sizes are 32-bit, so the caller must have
// checked that the samples fit.
std::vector<unsigned char> encodeRiffWave(const AudioFile& audio, int format) {
    const bool isFloat = (format & riffFloatFormat) != 0;
    const int bits = format & 0xff;
    const std::uint32_t width = static_cast<std::uint32_t>(bits / 8);
    const std::uint32_t channels = static_cast<std::uint32_t>(audio.channels);
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(audio.samples.size()) * width;
    std::vector<unsigned char> out;
    out.reserve(44 + dataBytes + 1);
    putTag(out, "RIFF");
    // Counts everything after the first 8 bytes, pad byte included. One mono 24-bit sample has 3
    // data bytes, a size of 40 here and a file of 48 bytes.
    put(out, 36 + dataBytes + (dataBytes & 1), 4);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put(out, 16, 4);
    put(out, isFloat ? tagFloat : tagPcm, 2);
    put(out, channels, 2);
    put(out, static_cast<std::uint32_t>(audio.sampleRate), 4);
    // Bytes per second, then bytes per frame: 192000 and 4 for 16-bit stereo at 48 kHz.
    put(out, static_cast<std::uint32_t>(audio.sampleRate) * channels * width, 4);
    put(out, channels * width, 2);
    put(out, static_cast<std::uint32_t>(bits), 2);
    putTag(out, "data");
    // Unlike the RIFF size, this one leaves the pad byte out.
    put(out, dataBytes, 4);
    for (const float s : audio.samples) {
        if (isFloat) {
            std::uint32_t raw = 0;
            std::memcpy(&raw, &s, 4);
            put(out, raw, 4);
        } else {
            put(out, static_cast<std::uint32_t>(pcmSample(s, bits)), static_cast<int>(width));
        }
    }
    // Of the widths the decoder accepts, only 24 bits with an odd number of samples gets here.
    if (dataBytes & 1) {
        out.push_back(0);
    }
    return out;
}
