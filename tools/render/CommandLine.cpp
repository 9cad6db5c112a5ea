/*
 * Turns the arguments of zv-render into a RenderSettings value, or into one message saying what is
 * wrong with them. A single pass handles options as they come and sets file names aside; only
 * after it are those names given their roles as input and output, because that depends on whether
 * -o appeared anywhere. Numbers are read strictly and checked against their ranges here. Program
 * and parameter names are passed on as text without being checked against the plug-in.
 */
#include "CommandLine.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// The whole text must be the number: "12x", "" and " 1" are not numbers.
bool readDouble(const std::string& text, double& value)
{
    // strtod would skip leading white space, so it has to be refused beforehand.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The end pointer must have reached the end of the text, and errno catches values out of
    // double's range. strtod also reads "inf" and "nan", which isfinite turns away. The output may
    // have been written even when the result is false, so callers use it only on success.
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

// Reads decimal only: "010" is ten, and "0x10" fails because reading stops at the x. A lone "-"
// passes the first test, but strtol then consumes nothing and the end test refuses it. Numbers too
// large for a long fail through errno.
bool readInteger(const std::string& text, long& value)
{
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+'))
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end == text.c_str() + text.size();
}

// The usage text and the messages for --tail spell out this limit as 60, so they must change with
// it.
const double kMaxTailSeconds = 60.0;

} // namespace

// Returned as a string, so the caller decides where it is printed. The ranges and defaults in it
// are plain text and do not follow the checks in parse by themselves.
std::string CommandLine::usage()
{
    return "Usage: zv-render [OPTIONS] [INPUT] OUTPUT\n"
           "       zv-render [OPTIONS] [INPUT] -o OUTPUT\n"
           "       zv-render --write-phrase FILE [OPTIONS] [-o OUTPUT]\n"
           "\n"
           "Renders a sound file offline through the MyZumvoce plug-in, which it loads through\n"
           "VSTPluginMain as a host does. Without INPUT it renders a built-in sung phrase\n"
           "(about 11 s, 44100 Hz, mono).\n"
           "\n"
           "INPUT is any file libsndfile reads (WAV, AIFF, FLAC, ...) at 1000..768000 Hz. A mono\n"
           "file feeds both plug-in inputs; of more channels the first two are used. OUTPUT is a\n"
           "stereo WAV file at the input's rate, 32-bit float unless --pcm16, as long as the input\n"
           "plus the tail.\n"
           "\n"
           "Options:\n"
           "  -o, --output FILE     the output file (instead of the second file name)\n"
           "  --program N|NAME      start from program N (0..15) or the program of that name,\n"
           "                        case ignored (e.g. Default, LowTone, HighTone)\n"
           "  --set NAME=VALUE      set a parameter, VALUE 0..1; NAME is a parameter name, case\n"
           "                        ignored (Vol, Bal, Mod, BndRng, Sens, Color, Mix); repeatable,\n"
           "                        applied in order after the program\n"
           "  --cc CC=VALUE@TIME    send a MIDI control change on channel 1: controller 0..127,\n"
           "                        value 0..127, at TIME seconds (\"1.5\" or \"1.5s\"); it reaches\n"
           "                        the plug-in before the block holding that time; repeatable\n"
           "  --block N             frames per process call, 1..65536 (default 512)\n"
           "  --tail SECONDS        silence fed in after the input so the sound can fade out,\n"
           "                        0..60 (default 0.5)\n"
           "  --pcm16               write 16-bit PCM instead of 32-bit float\n"
           "  --write-phrase FILE   write the built-in phrase to FILE (mono WAV); without an\n"
           "                        output nothing else is done\n"
           "  --quiet               print nothing but errors and warnings\n"
           "  --help                print this text\n"
           "  --version             print the program's name and version\n"
           "\n"
           "Environment:\n"
           "  ZV_PLUGIN             the plug-in binary to load (default: the MyZumvoce binary\n"
           "                        beside zv-render); a name ending in .vst3 (the VST 3\n"
           "                        bundle or its module) is loaded as a VST 3 host loads it\n"
           "\n"
           "Exit codes:\n"
           "  0  success\n"
           "  1  bad usage: unknown option, malformed or out-of-range value, unknown parameter or\n"
           "     program name (the valid names are listed)\n"
           "  2  the input file is missing or unreadable\n"
           "  3  the output file cannot be written\n"
           "  4  the plug-in cannot be loaded or gives no instance\n"
           "\n"
           "Examples:\n"
           "  zv-render voice.wav buzz.wav\n"
           "  zv-render --program LowTone --set Mix=0.8 voice.wav -o buzz.wav\n"
           "  zv-render --cc 7=127@1.5s --cc 7=40@3s --tail 1 voice.wav buzz.wav\n"
           "  zv-render --write-phrase phrase.wav\n"
           "  zv-render -o buzz.wav                 (the built-in phrase through the plug-in)\n";
}

// The false result lets parse record a message and stop in one return statement.
bool CommandLine::fail(const std::string& message)
{
    problem = message;
    return false;
}

// Splits the text at the first '=' and the first '@', reads the three parts and checks their
// ranges. The change is written only when everything is valid.
bool CommandLine::parseControlChange(const std::string& text, ControlChange& change, std::string& error)
{
    // The general message is set in advance, so each malformed form below can simply return false.
    // The range checks replace it with a more exact one, and success clears it.
    error = "--cc wants CC=VALUE@TIME (e.g. 7=127@1.5s), not \"" + text + "\"";
    std::size_t equals = text.find('=');
    std::size_t at = text.find('@');
    if (equals == std::string::npos || at == std::string::npos || at < equals)
        return false;
    std::string time = text.substr(at + 1);
    // Drops one unit letter: "1.5s" becomes "1.5". "1.5ss" still ends in a letter and a bare "s"
    // leaves nothing, so readDouble refuses both.
    if (!time.empty() && (time.back() == 's' || time.back() == 'S'))
        time.pop_back();
    long controller = 0, value = 0;
    double seconds = 0.0;
    if (!readInteger(text.substr(0, equals), controller)
        || !readInteger(text.substr(equals + 1, at - equals - 1), value) || !readDouble(time, seconds))
        return false;
    // Ranges are tested while the numbers are still long, before they are narrowed to int below.
    if (controller < 0 || controller > 127) {
        error = "--cc " + text + ": controller " + std::to_string(controller) + " is outside 0..127";
        return false;
    }
    if (value < 0 || value > 127) {
        error = "--cc " + text + ": value " + std::to_string(value) + " is outside 0..127";
        return false;
    }
    if (seconds < 0.0) {
        error = "--cc " + text + ": the time is negative";
        return false;
    }
    change = ControlChange{static_cast<int>(controller), static_cast<int>(value), seconds};
    error.clear();
    return true;
}

// Splits at the first '=', so the name cannot contain one: "A=B=1" fails because "B=1" is not a
// number. The name is not compared with any list here, it only has to be non-empty.
bool CommandLine::parseParameterSetting(const std::string& text, ParameterSetting& setting, std::string& error)
{
    std::size_t equals = text.find('=');
    double value = 0.0;
    if (equals == std::string::npos || equals == 0 || !readDouble(text.substr(equals + 1), value)) {
        error = "--set wants NAME=VALUE (e.g. Mix=0.8), not \"" + text + "\"";
        return false;
    }
    if (value < 0.0 || value > 1.0) {
        error = "--set " + text + ": the value must be within 0..1";
        return false;
    }
    // The value is narrowed to float only after the range test on the double.
    setting = ParameterSetting{text.substr(0, equals), static_cast<float>(value)};
    error.clear();
    return true;
}

bool CommandLine::parse(const std::vector<std::string>& arguments)
{
    // Starting from fresh settings lets one object parse several times without keeping options or
    // a message from an earlier call.
    parsed = RenderSettings();
    problem.clear();
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        // An empty argument and a lone "-" count as file names. After "--" everything does, which
        // allows names that begin with a dash.
        if (optionsEnded || option.size() < 2 || option[0] != '-') {
            files.push_back(option);
            continue;
        }
        if (option == "--") {
            optionsEnded = true;
            continue;
        }
        // "--block=64" as well as "--block 64".
        std::string value;
        bool inlineValue = false;
        std::size_t equals = option.find('=');
        // Only long options are split, and at the first '=': "--set=Mix=0.8" becomes the option
        // "--set" with the value "Mix=0.8". A short form such as "-o=x" stays whole and ends up as
        // an unknown option.
        if (option.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option = option.substr(0, equals);
            inlineValue = true;
        }
        // Called only by options that need a value. It captures the loop index by reference, so
        // taking the next argument also keeps the loop from reading it again as an option or file.
        // That argument may begin with a dash: "--tail -1" reaches the range check and gets its
        // message.
        auto takeValue = [&]() {
            if (inlineValue)
                return true;
            if (i + 1 >= arguments.size())
                return false;
            value = arguments[++i];
            return true;
        };
        // Lets a plain switch refuse "--quiet=1" instead of dropping the value silently.
        auto noValue = [&]() { return !inlineValue; };

        // Parsing goes on after this, so a bad option later on the line still makes parse fail.
        if (option == "--help" || option == "-h") {
            parsed.help = true;
        } else if (option == "--version") {
            parsed.version = true;
        } else if (option == "--quiet" || option == "-q") {
            if (!noValue())
                return fail(option + " takes no value");
            parsed.quiet = true;
        } else if (option == "--pcm16") {
            if (!noValue())
                return fail(option + " takes no value");
            parsed.pcm16 = true;
        } else if (option == "-o" || option == "--output") {
            // An empty path stands for "not given" in the checks after the loop, so "--output="
            // must be refused here.
            if (!takeValue() || value.empty())
                return fail(option + " needs a file name");
            // A second -o is an error, whereas repeating --program, --block, --tail or
            // --write-phrase replaces the earlier value.
            if (!parsed.outputPath.empty())
                return fail("more than one output file");
            parsed.outputPath = value;
        } else if (option == "--write-phrase") {
            if (!takeValue() || value.empty())
                return fail(option + " needs a file name");
            parsed.phrasePath = value;
        } else if (option == "--program") {
            // Kept as text, whether it is a number or a name. An empty value is refused as if it
            // were missing.
            if (!takeValue() || value.empty())
                return fail("--program needs a number 0..15 or a program name");
            parsed.program = value;
        } else if (option == "--set") {
            if (!takeValue())
                return fail("--set needs NAME=VALUE");
            ParameterSetting setting;
            // The helper writes its message straight into problem, so there is no call to fail
            // here.
            if (!parseParameterSetting(value, setting, problem))
                return false;
            parsed.parameters.push_back(setting);
        } else if (option == "--cc") {
            if (!takeValue())
                return fail("--cc needs CC=VALUE@TIME");
            ControlChange change;
            if (!parseControlChange(value, change, problem))
                return false;
            // Changes are kept in the order of the command line and are not sorted by time.
            parsed.controls.push_back(change);
        } else if (option == "--block") {
            long frames = 0;
            // Text that is not a whole number gets this message, and so does one too large for a
            // long; other numbers outside the limits are quoted in the next message.
            if (!takeValue() || !readInteger(value, frames))
                return fail("--block needs a whole number of frames, 1..65536");
            if (frames < 1 || frames > 65536)
                return fail("--block " + value + " is outside 1..65536");
            parsed.blockSize = static_cast<int>(frames);
        } else if (option == "--tail") {
            double seconds = 0.0;
            if (!takeValue() || !readDouble(value, seconds))
                return fail("--tail needs a number of seconds, 0..60");
            if (seconds < 0.0 || seconds > kMaxTailSeconds)
                return fail("--tail " + value + " is outside 0..60 seconds");
            parsed.tailSeconds = seconds;
        } else {
            return fail("unknown option " + option + " (see zv-render --help)");
        }
    }
    // Returns before the file checks, so that "zv-render --help" is valid without any file name.
    if (parsed.help || parsed.version)
        return true;

    if (files.size() > 2)
        return fail("too many file names: " + files[2] + " (give INPUT and OUTPUT at most)");
    if (files.size() == 2) {
        // With two names the second is the output, which would contradict one already given by -o.
        if (!parsed.outputPath.empty())
            return fail("two outputs: " + files[1] + " and -o " + parsed.outputPath);
        parsed.inputPath = files[0];
        parsed.outputPath = files[1];
    } else if (files.size() == 1) {
        // A single name is accepted only as the input, with the output coming from -o. Without -o
        // it could be meant as either, so it is refused, even when --write-phrase is present.
        if (parsed.outputPath.empty())
            return fail("no output file: give INPUT OUTPUT or -o OUTPUT");
        parsed.inputPath = files[0];
    }
    // Reached without an output only when no file name was given. --write-phrase is then enough by
    // itself, and inputPath stays empty.
    if (parsed.outputPath.empty() && parsed.phrasePath.empty())
        return fail("nothing to do: give an output file (see zv-render --help)");
    // Both files would be written to one path and one would replace the other. The paths are
    // compared as text, exactly as they were given.
    if (!parsed.phrasePath.empty() && parsed.phrasePath == parsed.outputPath)
        return fail("--write-phrase and the output name the same file");
    return true;
}
