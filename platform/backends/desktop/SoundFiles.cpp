// Sound file durations on the desktop: MP3 through libmpg123, WAV/OGG/FLAC through libsndfile.
#include <mpg123.h>
#include <sndfile.h>

#include <algorithm>

#include "platform/backends/desktop/DesktopDriverSet.hpp"
#include "platform/media/Audio.hpp"

namespace plat::desktop {

namespace fs = std::filesystem;

namespace {

// `ext` must be lower case and include the dot: ".MP3" in a path then matches ".mp3".
bool hasExtension(const fs::path& path, const char* ext) {
    std::string e = path.extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
    return e == ext;
}

std::optional<double> mp3Duration(const fs::path& path) {
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle) return std::nullopt;
    std::optional<double> duration;
    long rate = 0;
    int channels = 0, encoding = 0;
    // The order matters: getformat reads far enough to learn the rate, and scan then walks the
    // whole file, so the length below is counted rather than estimated.
    if (mpg123_open(handle, path.string().c_str()) == MPG123_OK &&
        mpg123_getformat(handle, &rate, &channels, &encoding) == MPG123_OK && rate > 0 &&
        mpg123_scan(handle) == MPG123_OK) {
        off_t samples = mpg123_length(handle);
        // Samples are counted per channel, so stereo needs no halving: 441000 samples at 44100 Hz
        // give 10000 ms.
        if (samples > 0)
            duration = static_cast<double>(samples) * 1000.0 / static_cast<double>(rate);
    }
    mpg123_close(handle);
    mpg123_delete(handle);
    return duration;
}

std::optional<double> sndfileDuration(const fs::path& path) {
    // libsndfile expects a zeroed format when it opens a file for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.string().c_str(), SFM_READ, &info);
    if (!file) return std::nullopt;
    // sf_open has already filled in `info`, so the file can be closed before the checks.
    sf_close(file);
    if (info.samplerate <= 0 || info.frames <= 0) return std::nullopt;
    return static_cast<double>(info.frames) * 1000.0 / info.samplerate;
}

std::optional<double> decodedDuration(const fs::path& path) {
    std::error_code ec;
    // With the error code a missing or unreadable path gives no duration instead of an exception.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    if (hasExtension(path, ".mp3")) return mp3Duration(path);
    return sndfileDuration(path);
}

class Decoders : public SoundFileDriver {
  public:
    std::optional<double> duration(const fs::path& path) override { return decodedDuration(path); }
};

}  // namespace

SoundFileDriver& soundFiles() {
    static Decoders decoders;
    return decoders;
}

}  // namespace plat::desktop
