// Writes the LV2 bundle's description (manifest.ttl, MyZumvoce.ttl, presets.ttl) from what the
// VST 2.4 binary tells a host: parameter names, defaults and display texts, the factory programs.
// The build runs it, so the description cannot drift from the plug-in it describes.
// Usage: zv-lv2ttl PLUGIN OUTDIR
#include "ParamDescriptor.h"
#include "PluginInfo.h"
#include "TestHost.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Seven parameters in table order: the control ports from index 5 on.
constexpr int kFirstParameterPort = 5;
// Follows the last parameter: seven parameters take ports 5 to 11. LV2 port indices run from 0
// without gaps, so another parameter means moving this constant and the next one, and the
// plug-in's own port numbering with them.
constexpr int kLatencyPort = 12;
constexpr int kEnabledPort = 13;

// Put at the head of all three files, since each Turtle file must declare the prefixes it uses. A
// file may declare more than it needs.
const char* const kPrefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                              "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                              "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                              "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                              "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
                              "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                              "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                              "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                              "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                              "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                              "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                              "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                              "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// What description() needs for one control port. The entry's position in the vector decides the
// port index, and stepTexts must hold at least `steps` entries because description() reads them by
// step number.
struct Parameter {
    std::string name;
    std::string symbol;
    float defaultValue;
    int steps; // 0 when continuous
    std::vector<std::string> stepTexts;
};

// One factory preset. The values stand in the same order as the Parameter vector, one for each,
// because presets() pairs the two by index.
struct Program {
    std::string name;
    std::vector<float> values;
};

// A number Turtle reads back as the same float: a decimal without exponent, which LV2 hosts take
// as a float (a number with an exponent would be a double).
std::string number(float value)
{
    char text[96];
    // Sixty decimals keep even very small leftovers exact enough: a value near 1.25e-28 still has
    // over thirty significant digits, where the default six decimals would print 0. Normalised
    // values need 62 characters, well within the buffer.
    std::snprintf(text, sizeof(text), "%.60f", static_cast<double>(value));
    std::string s(text);
    // Trailing zeros go, but the erasing stops at the decimal point at the latest. So 0.5 ends as
    // "0.5", while 1 is cut to "1." and gets one zero back as "1.0", which keeps it a decimal
    // rather than an integer.
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.')
        s += '0';
    return s;
}

// A Turtle string literal.
std::string literal(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        // Only the quote and the backslash are escaped; other bytes pass unchanged, so UTF-8 names
        // survive. The text must hold no line break, which this short form of string cannot
        // contain.
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Makes a port symbol from a display name: letters become lower case and anything but a letter or
// digit becomes an underscore, so "BndRng" gives "bndrng". Names that differ only in case or
// punctuation would give the same symbol, while LV2 wants symbols unique within a plug-in. The
// casts matter because the ctype functions are undefined for negative char values.
std::string symbolOf(const std::string& name)
{
    std::string s;
    for (char c : name)
        s += std::isalnum(static_cast<unsigned char>(c))
                 ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                 : '_';
    return s;
}

// Index 3 gives the plug-in's URI with "#preset03" appended, in angle brackets. manifest() and
// presets() both call this, so a preset announced in one file is found under the same name in the
// other.
std::string presetUri(int index)
{
    char text[16];
    std::snprintf(text, sizeof(text), "#preset%02d", index);
    return std::string("<") + info::kLv2Uri + text + ">";
}

bool writeFile(const std::string& path, const std::string& text)
{
    // Binary mode writes the line ends as they are on any platform.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closing comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, because buffered bytes may reach the disk only here and fail.
    return std::fclose(f) == 0 && ok;
}

// Builds the small index a host reads first: it names the binaries and, through rdfs:seeAlso, the
// files with the details. Each preset is announced here, so the count must match the list given to
// presets().
std::string manifest(int programs)
{
    std::string uri = std::string("<") + info::kLv2Uri + ">";
    std::string t = kPrefixes;
    t += uri + "\n    a lv2:Plugin ;\n    lv2:binary <MyZumvoce.so> ;\n    rdfs:seeAlso <MyZumvoce.ttl> .\n\n";
    t += std::string("<") + info::kLv2UiUri
         + ">\n    a ui:X11UI ;\n    ui:binary <MyZumvoce_ui.so> ;\n"
           "    rdfs:seeAlso <MyZumvoce.ttl> .\n";
    for (int p = 0; p < programs; ++p)
        t += "\n" + presetUri(p) + "\n    a pset:Preset ;\n    lv2:appliesTo " + uri
             + " ;\n    rdfs:seeAlso <presets.ttl> .\n";
    return t;
}

// Returns the port as a bracketed node without any separator, so the caller places the commas.
// Symbol and name go in unescaped and must be short, since snprintf cuts the text at the buffer's
// end.
std::string audioPort(int index, bool input, const char* symbol, const char* name)
{
    char text[256];
    std::snprintf(text, sizeof(text),
                  "[\n        a lv2:%s, lv2:AudioPort ;\n        lv2:index %d ;\n        lv2:symbol \"%s\" ;\n"
                  "        lv2:name \"%s\"\n    ]",
                  input ? "InputPort" : "OutputPort", index, symbol, name);
    return text;
}

// Builds the full description as one long Turtle statement about the plug-in, followed by one
// about its UI. Ports are appended as a comma-separated list under a single lv2:port, so each
// piece after the first starts with a comma, and only the last port ends the statement with a full
// stop.
std::string description(const std::vector<Parameter>& parameters)
{
    std::string uri = std::string("<") + info::kLv2Uri + ">";
    std::string t = kPrefixes;
    t += uri + "\n    a lv2:Plugin, lv2:PitchPlugin, doap:Project ;\n";
    t += "    doap:name " + literal(info::kName) + " ;\n";
    t += "    doap:maintainer [\n        foaf:name " + literal(info::kVendor) + "\n    ] ;\n";
    t += "    lv2:minorVersion 0 ;\n    lv2:microVersion 0 ;\n";
    t += "    rdfs:comment \"Follows the pitch of a sung or hummed voice and replaces it with a buzzing "
         "reed-membrane tone at that pitch, whose loudness follows the voice.\" ;\n";
    t += "    lv2:optionalFeature lv2:hardRTCapable, urid:map, opts:options ;\n";
    t += "    opts:supportedOption bufsz:maxBlockLength ;\n";
    t += "    lv2:extensionData state:interface ;\n";
    t += std::string("    ui:ui <") + info::kLv2UiUri + "> ;\n";
    t += "    lv2:port " + audioPort(0, true, "in_left", "Left In") + ", " + audioPort(1, true, "in_right", "Right In")
         + ", " + audioPort(2, false, "out_left", "Left Out") + ", " + audioPort(3, false, "out_right", "Right Out");
    // Port 4, between the audio ports and the parameters. It is marked optional, so a host may
    // leave it unconnected.
    t += ", [\n        a lv2:InputPort, atom:AtomPort ;\n        atom:bufferType atom:Sequence ;\n"
         "        atom:supports midi:MidiEvent ;\n        lv2:designation lv2:control ;\n"
         "        lv2:portProperty lv2:connectionOptional ;\n        lv2:index 4 ;\n"
         "        lv2:symbol \"midi_in\" ;\n        lv2:name \"MIDI In\"\n    ]";
    for (size_t i = 0; i < parameters.size(); ++i) {
        const Parameter& p = parameters[i];
        t += ", [\n        a lv2:InputPort, lv2:ControlPort ;\n";
        // The parameter at position 0 becomes port 5 and the one at position 6 port 11. An eighth
        // would land on 12, the latency port's index.
        t += "        lv2:index " + std::to_string(kFirstParameterPort + static_cast<int>(i)) + " ;\n";
        t += "        lv2:symbol " + literal(p.symbol) + " ;\n        lv2:name " + literal(p.name) + " ;\n";
        t += "        lv2:default " + number(p.defaultValue)
             + " ;\n        lv2:minimum 0.0 ;\n"
               "        lv2:maximum 1.0";
        // Fewer than two steps gives a plain continuous port, which also keeps the division by
        // steps - 1 below away from zero.
        if (p.steps >= 2) {
            // The stepped values are the normalised ones the VST 2.4 plug-in stores and shows.
            t += " ;\n        lv2:portProperty lv2:enumeration ;\n        lv2:scalePoint ";
            for (int k = 0; k < p.steps; ++k) {
                // The steps are spread evenly over 0..1: three steps give 0.0, 0.5 and 1.0. main
                // sets the parameter with the same formula when it collects the labels, so the two
                // must change together.
                float value = static_cast<float>(k) / static_cast<float>(p.steps - 1);
                t += std::string(k ? ", " : "") + "[\n            rdfs:label " + literal(p.stepTexts[k])
                     + " ;\n            rdf:value " + number(value) + "\n        ]";
            }
        }
        t += "\n    ]";
    }
    // An output control port through which the plug-in reports its delay in frames. The maximum
    // comes from the shared constant, so it follows a change of the latency.
    t += ", [\n        a lv2:OutputPort, lv2:ControlPort ;\n        lv2:index " + std::to_string(kLatencyPort)
         + " ;\n        lv2:symbol \"latency\" ;\n        lv2:name \"Latency\" ;\n"
           "        lv2:designation lv2:latency ;\n        lv2:portProperty lv2:integer ;\n"
           "        lv2:minimum 0 ;\n        lv2:maximum "
         + std::to_string(info::kLatency) + " ;\n        units:unit units:frame\n    ]";
    // The last port, hence the full stop that closes the plug-in's statement. Its default of 1
    // means processing is on unless the host switches it off.
    t += ", [\n        a lv2:InputPort, lv2:ControlPort ;\n        lv2:index " + std::to_string(kEnabledPort)
         + " ;\n        lv2:symbol \"enabled\" ;\n        lv2:name \"Enabled\" ;\n"
           "        lv2:designation lv2:enabled ;\n        lv2:portProperty lv2:toggled, lv2:integer ;\n"
           "        lv2:default 1 ;\n        lv2:minimum 0 ;\n        lv2:maximum 1\n    ] .\n\n";
    t += std::string("<") + info::kLv2UiUri
         + ">\n    a ui:X11UI ;\n"
           "    lv2:requiredFeature ui:parent, ui:idleInterface, <http://lv2plug.in/ns/ext/instance-access> ;\n"
           "    lv2:optionalFeature ui:touch, ui:noUserResize ;\n"
           "    lv2:extensionData ui:idleInterface .\n";
    return t;
}

// Writes one statement per program. Values are tied to ports by symbol rather than by index, so
// the symbols must be the very ones description() writes; taking both from the same Parameter
// vector ensures that.
std::string presets(const std::vector<Parameter>& parameters, const std::vector<Program>& programs)
{
    std::string t = kPrefixes;
    for (size_t p = 0; p < programs.size(); ++p) {
        t += presetUri(static_cast<int>(p)) + "\n    a pset:Preset ;\n    lv2:appliesTo <" + info::kLv2Uri
             + "> ;\n    rdfs:label " + literal(programs[p].name) + " ;\n    lv2:port ";
        for (size_t i = 0; i < parameters.size(); ++i)
            t += std::string(i ? ", " : "") + "[\n        lv2:symbol " + literal(parameters[i].symbol)
                 + " ;\n        pset:value " + number(programs[p].values[i]) + "\n    ]";
        t += " .\n\n";
    }
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("zv-lv2ttl %s\n", ZV_VERSION);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: zv-lv2ttl PLUGIN OUTDIR\n"
                             "Writes the LV2 description of the VST 2.4 binary PLUGIN into OUTDIR.\n");
        return 1;
    }
    PluginLibrary library(argv[1]);
    TestHost host;
    // A library that did not load is never opened, so one null test covers both a failed load and
    // a binary that gives no instance.
    AEffect* effect = library.loaded() ? host.open(library) : nullptr;
    if (effect == nullptr) {
        std::fprintf(stderr, "zv-lv2ttl: cannot load %s: %s\n", argv[1], library.error().c_str());
        return 2;
    }

    // The order of the three passes matters. The defaults are read first, while the instance is as
    // it was opened, because selecting programs and setting steps afterwards both change what
    // getParameter returns.
    std::vector<Parameter> parameters;
    for (int i = 0; i < effect->numParams; ++i) {
        Parameter p;
        p.name = host.text(effGetParamName, i);
        p.symbol = symbolOf(p.name);
        p.defaultValue = host.getParameter(i);
        p.steps = 0;
        parameters.push_back(p);
    }
    std::vector<Program> programs;
    for (int k = 0; k < effect->numPrograms; ++k) {
        Program program;
        char name[256] = {0};
        host.dispatch(effGetProgramNameIndexed, k, 0, name);
        program.name = name;
        // Selected before its values are read, since getParameter takes no program number and
        // reports the current one.
        host.dispatch(effSetProgram, 0, k);
        for (int i = 0; i < effect->numParams; ++i)
            program.values.push_back(host.getParameter(i));
        programs.push_back(program);
    }
    // The stepped parameters list their steps with the texts the host shows for them.
    for (int i = 0; i < effect->numParams; ++i) {
        Parameter& p = parameters[i];
        // The step count is not asked of the binary but taken from the shared table, so the
        // table's order must match the binary's parameter order. Parameters beyond the table count
        // as continuous.
        p.steps = i < kParamCount ? paramTable[i].steps : 0;
        for (int k = 0; k < p.steps; ++k) {
            // The plug-in formats only its current value, so each step is set first and its text
            // read back. This overwrites the parameter, which is why this pass follows the reading
            // of defaults and programs.
            host.setParameter(i, static_cast<float>(k) / static_cast<float>(p.steps - 1));
            p.stepTexts.push_back(host.text(effGetParamDisplay, i));
        }
    }
    // Names, values and texts have been copied into the vectors by now, so the files are written
    // without the plug-in.
    host.close();

    std::string dir = argv[2];
    // Stops at the first file that fails and leaves those already written in place. The directory
    // must exist, as fopen does not create it.
    bool ok = writeFile(dir + "/manifest.ttl", manifest(static_cast<int>(programs.size())))
              && writeFile(dir + "/MyZumvoce.ttl", description(parameters))
              && writeFile(dir + "/presets.ttl", presets(parameters, programs));
    if (!ok) {
        std::fprintf(stderr, "zv-lv2ttl: cannot write into %s\n", dir.c_str());
        return 4;
    }
    return 0;
}
