// zv-render's command line: what to render, how, and the exit codes scripts rely on.
#pragma once

#include <string>
#include <vector>

enum ExitCode {
    kExitOk = 0,
    kExitUsage = 1,  // unknown option, malformed or out-of-range value, unknown name
    kExitInput = 2,  // input missing or unreadable
    kExitOutput = 3, // output cannot be written
    kExitPlugin = 4, // plug-in cannot be loaded or gives no instance
};

struct ParameterSetting {
    std::string name;
    float value;
};

struct ControlChange {
    int controller; // 0..127
    int value;      // 0..127
    double seconds;
};

struct RenderSettings {
    std::string inputPath;                    // empty: the built-in phrase
    std::string outputPath;                   // empty: nothing is rendered (only --write-phrase)
    std::string phrasePath;                   // --write-phrase
    std::string program;                      // empty: the program the plug-in starts with
    std::vector<ParameterSetting> parameters; // applied in order, after the program
    std::vector<ControlChange> controls;
    int blockSize = 512;
    double tailSeconds = 0.5;
    bool pcm16 = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

class CommandLine {
public:
    // The arguments after the program name. False on bad usage, with the reason in error().
    bool parse(const std::vector<std::string>& arguments);
    const RenderSettings& settings() const { return parsed; }
    const std::string& error() const { return problem; }

    static std::string usage();
    static const char* version() { return "zv-render " ZV_VERSION; }

    // "CC=VALUE@TIME" with TIME in seconds, "1.5" or "1.5s".
    static bool parseControlChange(const std::string& text, ControlChange& change, std::string& error);
    // "NAME=VALUE" with VALUE 0..1.
    static bool parseParameterSetting(const std::string& text, ParameterSetting& setting, std::string& error);

private:
    bool fail(const std::string& message);

    RenderSettings parsed;
    std::string problem;
};
