// zv-render: renders a sound file (or the built-in sung phrase) offline through the MyZumvoce
// plug-in binary, as a host would, and writes the result as a stereo WAV file.
#include "ClapRenderer.h"
#include "CommandLine.h"
#include "ControlSchedule.h"
#include "PluginRenderer.h"
#include "SoundReader.h"
#include "SoundWriter.h"
#include "SungPhrase.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Rates outside this are no audio a plug-in is meant for (and would only confuse it).
const int kLowestRate = 1000;
const int kHighestRate = 768000;

// Gives the code back, so a caller can report the failure and return its exit code in one
// statement.
int complain(int code, const std::string& message)
{
    std::fprintf(stderr, "zv-render: %s\n", message.c_str());
    return code;
}

// An empty list gives an empty string; "a" and "b" give "a, b", because the separator goes in only
// once there is text before it.
std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// Compares the files themselves, not the spelling of the paths, so "x.wav" and "./x.wav" match.
// The error-code overload does not throw, and a failed lookup, such as an output that does not
// exist yet, counts as a different file.
bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

// The rate must not be zero: 66150 frames at 44100 Hz give "1.50 s".
std::string describeSeconds(long long frames, int rate)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f s", static_cast<double>(frames) / rate);
    return text;
}

int writePhrase(const std::vector<float>& phrase, const RenderSettings& settings)
{
    // The three steps below stop at the first that fails, with its message in `error`. After a
    // failed write the file is still open here, and the writer's destructor removes it on return.
    SoundWriter writer;
    std::string error;
    const float* channels[1] = {phrase.data()};
    if (!writer.open(settings.phrasePath, SungPhrase::kDefaultRate, 1, settings.pcm16, error)
        || !writer.write(channels, static_cast<int>(phrase.size()), error) || !writer.close(error))
        return complain(kExitOutput, error);
    if (!settings.quiet)
        std::printf("zv-render: wrote the built-in phrase (%s, %d Hz, mono) to %s\n",
                    describeSeconds(static_cast<long long>(phrase.size()), SungPhrase::kDefaultRate).c_str(),
                    SungPhrase::kDefaultRate, settings.phrasePath.c_str());
    return kExitOk;
}

// Whatever can be refused is checked before the output is opened, because opening truncates it: an
// unknown name or an unusable input leaves an earlier output file as it was. An empty `phrase`
// means none has been made yet.
int render(const RenderSettings& settings, std::vector<float> phrase)
{
    std::string error;
    // A .clap module is driven as a CLAP host does; anything else as a VST 2.4 host does.
    const std::string path = PluginLibrary::defaultPath();
    std::unique_ptr<PluginRenderer> plugin(ClapRenderer::isClapModule(path) ? new ClapRenderer : new PluginRenderer);
    if (!plugin->open(path, error))
        return complain(kExitPlugin, error);

    // Names are the plug-in's own, so they can only be checked once it is loaded.
    int program = -1;
    if (!settings.program.empty()) {
        program = plugin->findProgram(settings.program);
        // The message lists every program with its number, since the option takes either form.
        if (program < 0) {
            std::vector<std::string> names = plugin->programNames();
            std::vector<std::string> numbered;
            for (std::size_t i = 0; i < names.size(); ++i)
                numbered.push_back(std::to_string(i) + " " + names[i]);
            return complain(kExitUsage, "unknown program \"" + settings.program + "\": give a number 0.."
                                            + std::to_string(names.size() - 1) + " or a name: " + joined(numbered));
        }
    }
    // Runs parallel to settings.parameters: entry i is the index for setting i. The values are
    // applied only after configure().
    std::vector<int> parameterIndex;
    for (const ParameterSetting& setting : settings.parameters) {
        int index = plugin->findParameter(setting.name);
        if (index < 0)
            return complain(kExitUsage, "unknown parameter \"" + setting.name
                                            + "\"; the parameters are: " + joined(plugin->parameterNames()));
        parameterIndex.push_back(index);
    }

    SoundReader reader;
    std::string inputName = settings.inputPath;
    if (settings.inputPath.empty()) {
        // A phrase already made for the phrase file is used again; rendering it anew would give
        // the same samples.
        if (phrase.empty())
            phrase = SungPhrase().render();
        reader.useSamples(std::move(phrase), SungPhrase::kDefaultRate);
        inputName = "the built-in phrase";
    } else if (!reader.open(settings.inputPath, error)) {
        return complain(kExitInput, error);
    }
    const int rate = reader.sampleRate();
    // This also keeps a zero rate away from the divisions in describeSeconds().
    if (rate < kLowestRate || rate > kHighestRate)
        return complain(kExitInput, "cannot use " + inputName + ": its sample rate " + std::to_string(rate)
                                        + " Hz is outside " + std::to_string(kLowestRate) + ".."
                                        + std::to_string(kHighestRate) + " Hz");
    // Opening the output would truncate the file the reader is still reading from. The built-in
    // phrase has no file to clash with.
    if (!settings.inputPath.empty() && sameFile(settings.inputPath, settings.outputPath))
        return complain(kExitOutput, "cannot write " + settings.outputPath + ": it is the input file");

    SoundWriter writer;
    if (!writer.open(settings.outputPath, rate, 2, settings.pcm16, error))
        return complain(kExitOutput, error);

    const int block = settings.blockSize;
    plugin->configure(rate, block);
    // The program comes first, so the single parameter values are laid over it. With -1 the
    // plug-in keeps the program it has.
    if (program >= 0)
        plugin->selectProgram(program);
    for (std::size_t i = 0; i < settings.parameters.size(); ++i)
        plugin->setParameter(parameterIndex[i], settings.parameters[i].value);
    const std::string programName = plugin->currentProgramName();
    ControlSchedule schedule(settings.controls, rate);
    plugin->resume();

    // These buffers keep their size for the whole run, so the pointers in `outputs` stay valid.
    std::vector<float> inLeft(static_cast<std::size_t>(block)), inRight(inLeft.size());
    std::vector<float> outLeft(inLeft.size()), outRight(inLeft.size());
    const float* outputs[2] = {outLeft.data(), outRight.data()};
    long long tailLeft = std::llround(settings.tailSeconds * rate);
    long long position = 0, inputFrames = 0, nonFinite = 0;
    double peak = 0.0;
    bool inputEnded = false;
    // With blocks of 512, an input of 1000 frames and a tail of 100, the passes handle 512 frames,
    // then 488 of input plus 24 of tail, then the last 76 of tail; the fourth pass finds nothing
    // and ends the loop.
    for (;;) {
        int n = 0;
        if (!inputEnded) {
            n = reader.read(inLeft.data(), inRight.data(), block);
            inputFrames += n;
            if (n < block) {
                inputEnded = true;
                // A short read means either the end or a failure, and only the reader's message
                // tells them apart. After a failure the partial output is removed.
                std::string readError = reader.readError();
                if (!readError.empty()) {
                    plugin->suspend();
                    writer.discard();
                    return complain(kExitInput, "cannot read " + inputName + ": " + readError);
                }
            }
        }
        // The tail follows the input inside the same block, as a host's transport would run on.
        if (inputEnded && n < block && tailLeft > 0) {
            // The minimum is taken in long long because a tail may exceed an int; the result is at
            // most block - n, so the cast is lossless.
            int silent = static_cast<int>(std::min<long long>(block - n, tailLeft));
            std::fill_n(inLeft.begin() + n, silent, 0.0f);
            std::fill_n(inRight.begin() + n, silent, 0.0f);
            n += silent;
            tailLeft -= silent;
        }
        if (n == 0)
            break;
        // `position` is the frame at which this block starts. It counts input and tail alike, so
        // control changes can still fall in the tail.
        plugin->process(schedule.eventsFor(position, n), inLeft.data(), inRight.data(), outLeft.data(), outRight.data(),
                        n);
        for (int i = 0; i < n; ++i) {
            for (float v : {outLeft[static_cast<std::size_t>(i)], outRight[static_cast<std::size_t>(i)]}) {
                // Non-finite samples are counted but kept out of the peak, which a single infinity
                // would otherwise take over. They still go to the writer unaltered.
                if (!std::isfinite(v))
                    ++nonFinite;
                else if (std::fabs(v) > peak)
                    peak = std::fabs(v);
            }
        }
        if (!writer.write(outputs, n, error)) {
            plugin->suspend();
            writer.discard();
            return complain(kExitOutput, error);
        }
        position += n;
    }
    plugin->suspend();
    if (!writer.close(error))
        return complain(kExitOutput, error);

    // `position` is now the total length written. These warnings appear even in quiet mode and
    // leave the exit code at success.
    for (const ControlSchedule::Entry& late : schedule.from(position))
        std::fprintf(stderr,
                     "zv-render: warning: the control change %d=%d at %s comes after the end (%s) and was not sent\n",
                     late.controller, late.value, describeSeconds(late.frame, rate).c_str(),
                     describeSeconds(position, rate).c_str());
    if (nonFinite > 0)
        std::fprintf(stderr, "zv-render: warning: the plug-in gave %lld samples that are no finite number\n",
                     nonFinite);
    if (!settings.quiet) {
        char level[32];
        // The logarithm of zero is minus infinity, hence the word for silence. A peak of 0.5 reads
        // -6.0 dBFS; one of 2.0 reads 6.0 dBFS, as it is measured before any clipping to 16 bits.
        if (peak > 0.0)
            std::snprintf(level, sizeof(level), "%.1f dBFS", 20.0 * std::log10(peak));
        else
            std::snprintf(level, sizeof(level), "silent");
        std::printf("zv-render: %s (%d Hz, %s) through program \"%s\" -> %s (%s stereo, %s), peak %s\n",
                    inputName.c_str(), rate, describeSeconds(inputFrames, rate).c_str(), programName.c_str(),
                    settings.outputPath.c_str(), settings.pcm16 ? "16-bit" : "float",
                    describeSeconds(position, rate).c_str(), level);
    }
    return kExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    CommandLine commandLine;
    if (!commandLine.parse(std::vector<std::string>(argv + 1, argv + argc)))
        return complain(kExitUsage, commandLine.error());
    const RenderSettings& settings = commandLine.settings();
    if (settings.help) {
        std::fputs(CommandLine::usage().c_str(), stdout);
        return kExitOk;
    }
    if (settings.version) {
        std::printf("%s\n", CommandLine::version());
        return kExitOk;
    }

    // The phrase for rendering is made only once the plug-in and the names have passed.
    std::vector<float> phrase;
    // Writing the phrase needs no plug-in, so it comes first and works alone when no output path
    // is given. writePhrase() only borrows the samples, which leaves them to be moved into
    // render().
    if (!settings.phrasePath.empty()) {
        phrase = SungPhrase().render();
        int code = writePhrase(phrase, settings);
        if (code != kExitOk)
            return code;
    }
    if (settings.outputPath.empty())
        return kExitOk;
    return render(settings, std::move(phrase));
}
