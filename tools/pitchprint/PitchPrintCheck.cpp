// Test driver for zv-pitchprint; runs the tool and judges its output.
//
//   pitchprint-check accuracy TOOL FILE.wav FILE.f0.csv FLOOR
//       Raw pitch accuracy against a hand-made annotation: the share of voiced annotation
//       frames (f0 > 0) for which the printed f0 at the nearest analysis time lies within
//       50 cents of the annotation; an unvoiced answer counts as wrong. Fails below FLOOR
//       (percent).
//   pitchprint-check synthetic TOOL DIR
//       Writes test tones into DIR and checks the mono mixdown, the time stamps and the gate.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Line {
    double time;
    double period;
    double f0;
};

std::string shellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// Runs the tool and parses its CSV; false (with a message) when it fails or prints garbage.
bool runTool(const std::string& tool, const std::string& args, std::vector<Line>& lines)
{
    const std::string command = shellQuote(tool) + " " + args;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        std::fprintf(stderr, "cannot run %s\n", command.c_str());
        return false;
    }
    std::string text;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        text.append(buffer, got);
    }
    const int status = pclose(pipe);
    if (status != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", command.c_str(), status);
        return false;
    }
    std::istringstream in(text);
    std::string row;
    if (!std::getline(in, row) || row != "time_s,period_samples,f0_hz") {
        std::fprintf(stderr, "%s: missing header, got '%s'\n", command.c_str(), row.c_str());
        return false;
    }
    lines.clear();
    while (std::getline(in, row)) {
        Line l;
        char extra;
        if (std::sscanf(row.c_str(), "%lf,%lf,%lf%c", &l.time, &l.period, &l.f0, &extra) != 3) {
            std::fprintf(stderr, "%s: bad line '%s'\n", command.c_str(), row.c_str());
            return false;
        }
        lines.push_back(l);
    }
    return true;
}

int accuracy(const std::string& tool, const std::string& wav, const std::string& truthPath, double floor)
{
    std::vector<Line> lines;
    if (!runTool(tool, shellQuote(wav), lines) || lines.empty()) {
        return 1;
    }
    std::ifstream truth(truthPath);
    std::string row;
    if (!truth || !std::getline(truth, row)) {
        std::fprintf(stderr, "cannot read %s\n", truthPath.c_str());
        return 1;
    }
    long voiced = 0;
    long correct = 0;
    size_t j = 0; // annotation times increase, so the nearest analysis only moves forward
    while (std::getline(truth, row)) {
        double t, f0;
        if (std::sscanf(row.c_str(), "%lf,%lf", &t, &f0) != 2) {
            std::fprintf(stderr, "%s: bad line '%s'\n", truthPath.c_str(), row.c_str());
            return 1;
        }
        if (f0 <= 0.0) {
            continue;
        }
        ++voiced;
        while (j + 1 < lines.size() && std::fabs(lines[j + 1].time - t) <= std::fabs(lines[j].time - t)) {
            ++j;
        }
        const double answer = lines[j].f0;
        if (answer > 0.0 && std::fabs(1200.0 * std::log2(answer / f0)) <= 50.0) {
            ++correct;
        }
    }
    if (voiced == 0) {
        std::fprintf(stderr, "%s has no voiced frame\n", truthPath.c_str());
        return 1;
    }
    const double percent = 100.0 * static_cast<double>(correct) / static_cast<double>(voiced);
    std::printf("%s: raw pitch accuracy %.2f %% (%ld of %ld voiced frames), floor %.2f %%\n", wav.c_str(), percent,
                correct, voiced, floor);
    return percent >= floor ? 0 : 1;
}

bool writeWav(const std::string& path, int rate, int channels, const std::vector<float>& interleaved)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT; // float samples: the mixdown is compared exactly
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
    const bool ok = sf_writef_float(file, interleaved.data(), frames) == frames;
    sf_close(file);
    return ok;
}

int failures = 0;

void check(bool condition, const std::string& what)
{
    if (!condition) {
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
        ++failures;
    }
}

int synthetic(const std::string& tool, const std::string& dir)
{
    const int rate = 44100;
    const int frames = rate; // one second
    const double pi = 3.14159265358979323846;
    std::vector<float> tone(frames);
    for (int i = 0; i < frames; ++i) {
        tone[i] = static_cast<float>(0.8 * std::sin(2.0 * pi * 200.0 * i / rate));
    }
    std::vector<float> mono(frames), leftOnly(2 * frames), opposite(2 * frames), quiet(frames);
    for (int i = 0; i < frames; ++i) {
        mono[i] = tone[i] * 0.5f;
        leftOnly[2 * i] = tone[i];
        leftOnly[2 * i + 1] = 0.0f;
        opposite[2 * i] = tone[i];
        opposite[2 * i + 1] = -tone[i];
        quiet[i] = tone[i] * 0.05f; // RMS about 0.03 after the filter
    }
    const std::string monoPath = dir + "/tone-mono.wav";
    const std::string leftPath = dir + "/tone-left.wav";
    const std::string oppositePath = dir + "/tone-opposite.wav";
    const std::string quietPath = dir + "/tone-quiet.wav";
    if (!writeWav(monoPath, rate, 1, mono) || !writeWav(leftPath, rate, 2, leftOnly)
        || !writeWav(oppositePath, rate, 2, opposite) || !writeWav(quietPath, rate, 1, quiet)) {
        return 1;
    }

    std::vector<Line> monoLines, leftLines, oppositeLines, quietDefault, quietSens0;
    if (!runTool(tool, shellQuote(monoPath), monoLines) || !runTool(tool, shellQuote(leftPath), leftLines)
        || !runTool(tool, shellQuote(oppositePath), oppositeLines)
        || !runTool(tool, shellQuote(quietPath), quietDefault)
        || !runTool(tool, "--sens 0 " + shellQuote(quietPath), quietSens0)) {
        return 1;
    }

    // One line per 220-sample hop, stamped with the centre of the 2048-sample window.
    check(monoLines.size() == static_cast<size_t>(frames / 220), "one line per analysis");
    for (size_t k = 0; k < monoLines.size(); ++k) {
        const double expected = (static_cast<double>((k + 1) * 220) - 1024.0) / rate;
        if (std::fabs(monoLines[k].time - expected) > 1e-6) {
            check(false, "time of analysis " + std::to_string(k));
            break;
        }
    }
    const Line& last = monoLines.back();
    check(std::fabs(last.f0 - 200.0) < 2.0, "the 200 Hz tone is found, got " + std::to_string(last.f0));
    check(std::fabs(last.f0 - rate / last.period) < 1e-3, "f0 is rate / period");

    // (L + R) * 0.5: the left-only stereo file is the mono file exactly; opposite channels cancel.
    bool same = leftLines.size() == monoLines.size();
    for (size_t k = 0; same && k < monoLines.size(); ++k) {
        same = leftLines[k].period == monoLines[k].period;
    }
    check(same, "stereo L + silent R gives the mono result");
    check(std::all_of(oppositeLines.begin(), oppositeLines.end(), [](const Line& l) { return l.f0 == 0.0; }),
          "opposite channels give no pitch");

    // Sens 0.5 (RMS above 0.0032) hears the quiet tone, Sens 0 (RMS above 0.1) does not.
    check(std::fabs(quietDefault.back().f0 - 200.0) < 2.0, "default Sens hears the quiet tone");
    check(std::all_of(quietSens0.begin(), quietSens0.end(), [](const Line& l) { return l.f0 == 0.0; }),
          "Sens 0 gates the quiet tone");

    std::printf("%s\n", failures == 0 ? "synthetic checks passed" : "synthetic checks failed");
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "accuracy" && argc == 6) {
        return accuracy(argv[2], argv[3], argv[4], std::atof(argv[5]));
    }
    if (mode == "synthetic" && argc == 4) {
        return synthetic(argv[2], argv[3]);
    }
    std::fprintf(stderr, "usage: pitchprint-check accuracy TOOL FILE.wav FILE.f0.csv FLOOR\n"
                         "       pitchprint-check synthetic TOOL DIR\n");
    return 2;
}
