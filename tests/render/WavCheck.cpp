// zv-wavcheck: makes test inputs for zv-render and checks what it writes. Exit 0 when every
// check holds, 1 (with the reasons on stderr) when one does not, 2 on bad usage or an unreadable
// file.
//
//   zv-wavcheck make FILE RATE CHANNELS FRAMES [--pcm16] [--amplitude A]
//       a sine per channel (220 Hz, 330 Hz, ...), peak A (default 0.5)
//   zv-wavcheck frames FILE
//       prints the number of frames
//   zv-wavcheck expect FILE [--rate R] [--channels C] [--frames N] [--min-frames N]
//                          [--max-frames N] [--float | --pcm16] [--max-peak X] [--min-rms X]
//       every sample must be finite; then the checks asked for
//   zv-wavcheck same OUTPUT INPUT [--tolerance T]
//       OUTPUT (stereo) starts with INPUT's first two channels (a mono INPUT on both), and is
//       within T of silence after INPUT ends
//   zv-wavcheck prefix SHORT LONG
//       every sample of SHORT equals LONG's sample at the same frame and channel, bit for bit
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;

// load() fills both members together, so samples holds info.frames times info.channels values. The
// zeroed info matters too: sf_open in read mode expects a cleared format field.
struct Sound {
    SF_INFO info = {};
    std::vector<float> samples; // interleaved
    // Frame 3, channel 1 of a stereo file is samples[3 * 2 + 1], index 7. Nothing is range-checked
    // here, so callers keep frame and channel below the counts in info.
    float at(long long frame, int channel) const
    {
        return samples[static_cast<std::size_t>(frame) * static_cast<std::size_t>(info.channels)
                       + static_cast<std::size_t>(channel)];
    }
};

// On failure the reason has already gone to stderr, so the commands just return 2. An unreadable
// file thus stays distinct from a failed check, which is 1.
bool load(const char* path, Sound& sound)
{
    SNDFILE* file = sf_open(path, SFM_READ, &sound.info);
    if (file == nullptr) {
        // With no handle to ask, sf_strerror(nullptr) gives the error of the failed open.
        std::fprintf(stderr, "zv-wavcheck: cannot read %s: %s\n", path, sf_strerror(nullptr));
        return false;
    }
    // No normalisation surprises: float data as stored, PCM scaled to +-1.
    sound.samples.resize(static_cast<std::size_t>(sound.info.frames) * static_cast<std::size_t>(sound.info.channels));
    // sf_readf_float counts frames, not single samples, so its result compares directly with
    // info.frames.
    sf_count_t got = sf_readf_float(file, sound.samples.data(), sound.info.frames);
    // Closed before the count is judged, so the short-read return does not leak the handle.
    sf_close(file);
    if (got != sound.info.frames) {
        std::fprintf(stderr, "zv-wavcheck: %s: read %lld of %lld frames\n", path, static_cast<long long>(got),
                     static_cast<long long>(sound.info.frames));
        return false;
    }
    return true;
}

// Ends the whole program with status 2 on bad text, so callers can use the result without a check.
// Both conditions are needed: end == text catches an empty or wordy argument, and *end != 0
// catches trailing characters, as in "48k".
double number(const char* text)
{
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text || *end != 0) {
        std::fprintf(stderr, "zv-wavcheck: not a number: %s\n", text);
        std::exit(2);
    }
    return value;
}

// Six arguments are the least: program, command, FILE, RATE, CHANNELS, FRAMES. Options start at
// index 6.
int make(int argc, char** argv)
{
    if (argc < 6)
        return 2;
    SF_INFO info = {};
    info.samplerate = static_cast<int>(number(argv[3]));
    info.channels = static_cast<int>(number(argv[4]));
    long long frames = static_cast<long long>(number(argv[5]));
    double amplitude = 0.5;
    bool pcm16 = false;
    for (int i = 6; i < argc; ++i) {
        // An --amplitude with no value after it fails the i + 1 < argc test and ends in the usage
        // return, like an unknown option.
        if (std::strcmp(argv[i], "--pcm16") == 0)
            pcm16 = true;
        else if (std::strcmp(argv[i], "--amplitude") == 0 && i + 1 < argc)
            amplitude = number(argv[++i]);
        else
            return 2;
    }
    // The container is plain WAV for both encodings, whereas expect --float asks for WAVEX, so a
    // float file made here does not pass that check.
    info.format = SF_FORMAT_WAV | (pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
    SNDFILE* file = sf_open(argv[2], SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "zv-wavcheck: cannot write %s: %s\n", argv[2], sf_strerror(nullptr));
        return 2;
    }
    std::vector<float> frame(static_cast<std::size_t>(info.channels));
    // The phase is computed from n afresh rather than accumulated, so rounding does not build up
    // over a long file. Channel c gets 110 * (c + 2) Hz: 220, 330, 440 and so on, which lets a
    // swapped channel show up in a comparison.
    for (long long n = 0; n < frames; ++n) {
        for (int c = 0; c < info.channels; ++c)
            frame[static_cast<std::size_t>(c)] = static_cast<float>(
                amplitude * std::sin(2.0 * kPi * 110.0 * (c + 2) * static_cast<double>(n) / info.samplerate));
        sf_writef_float(file, frame.data(), 1);
    }
    // Closing completes the file, so an error at this point also counts as a failed write.
    return sf_close(file) == 0 ? 0 : 2;
}

// Measures the file in one pass, then walks the options against those figures. A failed check is
// counted and the walk goes on, so one run reports each check that does not hold. A usage error
// met on the way still returns 2, even after failures were printed.
int expect(int argc, char** argv)
{
    Sound sound;
    if (argc < 3 || !load(argv[2], sound))
        return 2;
    int failures = 0;
    auto fail = [&](const std::string& what) {
        std::fprintf(stderr, "zv-wavcheck: %s: %s\n", argv[2], what.c_str());
        ++failures;
    };
    long long nonFinite = 0;
    double peak = 0.0, power = 0.0;
    for (float v : sound.samples) {
        // A NaN or infinity would spoil the running power, so it is counted and left out of peak
        // and power. It still counts in the divisor of the RMS.
        if (!std::isfinite(v)) {
            ++nonFinite;
            continue;
        }
        peak = std::fmax(peak, std::fabs(v));
        power += static_cast<double>(v) * v;
    }
    // An empty file gets an RMS of 0 instead of 0 / 0, so a positive --min-rms fails on it.
    double rms = sound.samples.empty() ? 0.0 : std::sqrt(power / static_cast<double>(sound.samples.size()));
    if (nonFinite > 0)
        fail(std::to_string(nonFinite) + " samples are no finite number");
    const long long frames = static_cast<long long>(sound.info.frames);
    // The format word packs the container type and the sample encoding; the two masks separate
    // them.
    const int subtype = sound.info.format & SF_FORMAT_SUBMASK;
    for (int i = 3; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--float") {
            if (subtype != SF_FORMAT_FLOAT || (sound.info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAVEX)
                fail("not a 32-bit float WAV file with the extensible header");
            continue;
        }
        if (option == "--pcm16") {
            if (subtype != SF_FORMAT_PCM_16 || (sound.info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV)
                fail("not a 16-bit PCM WAV file");
            continue;
        }
        // The two flags without a value were handled above, so whatever is left must be followed
        // by a number.
        if (i + 1 >= argc)
            return 2;
        double want = number(argv[++i]);
        char text[160];
        // Each branch joins the option's name with its violation, so a check that holds matches
        // none of them. That is why the last branch lists the names again: it tells a passed check
        // from an unknown option. A new check needs its name in both places.
        if (option == "--rate" && sound.info.samplerate != want) {
            std::snprintf(text, sizeof(text), "rate %d, expected %.0f", sound.info.samplerate, want);
            fail(text);
        } else if (option == "--channels" && sound.info.channels != want) {
            std::snprintf(text, sizeof(text), "%d channels, expected %.0f", sound.info.channels, want);
            fail(text);
        } else if (option == "--frames" && frames != want) {
            std::snprintf(text, sizeof(text), "%lld frames, expected %.0f", frames, want);
            fail(text);
        } else if (option == "--min-frames" && frames < want) {
            std::snprintf(text, sizeof(text), "%lld frames, expected at least %.0f", frames, want);
            fail(text);
        } else if (option == "--max-frames" && frames > want) {
            std::snprintf(text, sizeof(text), "%lld frames, expected at most %.0f", frames, want);
            fail(text);
        } else if (option == "--max-peak" && peak > want) {
            std::snprintf(text, sizeof(text), "peak %.6g above %.6g", peak, want);
            fail(text);
        } else if (option == "--min-rms" && rms < want) {
            std::snprintf(text, sizeof(text), "RMS %.3g below %.3g (too quiet)", rms, want);
            fail(text);
        } else if (option != "--rate" && option != "--channels" && option != "--frames" && option != "--min-frames"
                   && option != "--max-frames" && option != "--max-peak" && option != "--min-rms") {
            std::fprintf(stderr, "zv-wavcheck: unknown check %s\n", option.c_str());
            return 2;
        }
    }
    // The summary is printed whether or not checks failed, which gives the measured values beside
    // the reasons on stderr.
    std::printf("%s: %lld frames, %d Hz, %d channels, peak %.6g, RMS %.6g\n", argv[2], frames, sound.info.samplerate,
                sound.info.channels, peak, rms);
    return failures == 0 ? 0 : 1;
}

// Walks the whole OUTPUT, not just the part INPUT covers, and keeps the largest error with its
// place for the message.
int same(int argc, char** argv)
{
    Sound output, input;
    if (argc < 4 || !load(argv[2], output) || !load(argv[3], input))
        return 2;
    // Without --tolerance this stays 0, and any difference at all fails.
    double tolerance = 0.0;
    if (argc >= 6 && std::strcmp(argv[4], "--tolerance") == 0)
        tolerance = number(argv[5]);
    if (output.info.channels != 2) {
        std::fprintf(stderr, "zv-wavcheck: %s has %d channels, not 2\n", argv[2], output.info.channels);
        return 1;
    }
    // A longer OUTPUT is fine, since its extra frames are compared with silence; a shorter one
    // cannot contain INPUT.
    if (output.info.frames < input.info.frames) {
        std::fprintf(stderr, "zv-wavcheck: %s is shorter than %s\n", argv[2], argv[3]);
        return 1;
    }
    double worst = 0.0;
    long long worstFrame = -1;
    int worstChannel = 0;
    for (long long n = 0; n < static_cast<long long>(output.info.frames); ++n)
        for (int c = 0; c < 2; ++c) {
            // Stays 0 past the end of INPUT, which is how the tail is held to silence.
            double want = 0.0;
            if (n < static_cast<long long>(input.info.frames))
                want = input.at(n, input.info.channels > 1 ? c : 0);
            double error = std::fabs(static_cast<double>(output.at(n, c)) - want);
            // Written as !(error <= worst) so that a NaN error, which compares false with
            // everything, still enters. It is stored as infinity, so no later finite error can
            // replace it. Among equal finite errors the first one keeps its place.
            if (!(error <= worst) || !std::isfinite(error)) {
                worst = std::isfinite(error) ? error : INFINITY;
                worstFrame = n;
                worstChannel = c;
            }
        }
    if (worst > tolerance) {
        std::fprintf(stderr, "zv-wavcheck: %s differs from %s by %.3g at frame %lld, channel %d (tolerance %.3g)\n",
                     argv[2], argv[3], worst, worstFrame, worstChannel, tolerance);
        return 1;
    }
    std::printf("%s matches %s within %.3g\n", argv[2], argv[3], worst);
    return 0;
}

} // namespace

// Compares the loaded float values through memcmp, which is stricter than == for zeros (0.0 and
// -0.0 differ) and looser for NaNs (identical bit patterns match). Files of equal length pass, and
// so does an empty SHORT with the same channel count.
int prefix(int argc, char** argv)
{
    Sound shorter, longer;
    if (argc < 4 || !load(argv[2], shorter) || !load(argv[3], longer))
        return 2;
    if (shorter.info.channels != longer.info.channels || shorter.info.frames > longer.info.frames) {
        std::fprintf(stderr, "zv-wavcheck: %s is not as long as %s with as many channels\n", argv[3], argv[2]);
        return 1;
    }
    for (long long n = 0; n < static_cast<long long>(shorter.info.frames); ++n)
        for (int c = 0; c < shorter.info.channels; ++c)
            if (std::memcmp(&shorter.samples[n * shorter.info.channels + c], &longer.samples[n * longer.info.channels + c],
                            sizeof(float))
                != 0) {
                // Nine significant digits are enough to tell any two different floats apart, so
                // the printed pair shows even a last-bit difference.
                std::fprintf(stderr, "zv-wavcheck: %s and %s differ at frame %lld, channel %d: %.9g and %.9g\n", argv[2],
                             argv[3], n, c, static_cast<double>(shorter.at(n, c)), static_cast<double>(longer.at(n, c)));
                return 1;
            }
    std::printf("%s is the start of %s, bit for bit (%lld frames)\n", argv[2], argv[3],
                static_cast<long long>(shorter.info.frames));
    return 0;
}

// The command functions take the full argv, so their own arguments begin at index 2. Their return
// value is the exit status.
int main(int argc, char** argv)
{
    std::string command = argc > 1 ? argv[1] : "";
    // Starts as bad usage, so an unknown or missing command, or frames with the wrong number of
    // arguments, needs no branch of its own.
    int result = 2;
    if (command == "make")
        result = make(argc, argv);
    else if (command == "expect")
        result = expect(argc, argv);
    else if (command == "same")
        result = same(argc, argv);
    else if (command == "prefix")
        result = prefix(argc, argv);
    else if (command == "frames" && argc == 3) {
        Sound sound;
        if (!load(argv[2], sound))
            return 2;
        // Prints the bare number and returns at once, so a script can use stdout directly.
        std::printf("%lld\n", static_cast<long long>(sound.info.frames));
        return 0;
    }
    if (result == 2 && command != "make" && command != "expect" && command != "same")
        std::fprintf(stderr, "usage: zv-wavcheck make|frames|expect|same ... (see the source)\n");
    return result;
}
