// Command files (*.cmd): the keys a translator run reads and how their
// values are taken.
//
// A command file is read through the key-file reader (shell/keyfile.hpp):
// lines cut at 256 characters, trimmed, upper-cased for matching, padded to
// five. Every line is tested against the keys in the order of kCommandKeys
// and belongs to the first key it starts with; lines that match no key
// (comments, CLEANFILECOPY= lines, blank lines) are ignored. A key takes its
// value from the first line that belongs to it; LOADBCU= and LOADACU= lines
// all add to one load list. An absent key gives "" and every step reads ""
// as "off".
#pragma once
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform { class Session; }
namespace zq::shell { class KeyFile; }

namespace zq::translator {

enum class CommandKey {
    Directory, ConvertBcu, ConvertNcu, ConvertFcu, ProcessData, CompileNsf, Display,
    ConvertAcu, Compile1500, CompileX12270, CompileX12271, CompileX12276, CompileX12277,
    CompileX12837, CompileX12835, CompileX12834, CommandLog, StatusLog, DatabaseCompile,
    LoadList, Provider, Institution, Carrier, InPath, OutPath, InFile, OutFile, Path, JobNumber,
    JobControlDirectory, JobControlFile, JobControl, BaseDrive, DataDrive, Platform, Format,
    Document, X12Scan, X12Report, UserPath, ClearingService, CompileX12278, Run,
    SecondaryCarrier, DestinationFile, TableWait,
    Count_
};
inline constexpr size_t kCommandKeyCount = static_cast<size_t>(CommandKey::Count_);

// How a key's line turns into its value.
enum class ValueRule {
    Text,         // the rest of the line, upper-cased
    TextCase,     // the rest of the line as written
    Conversion,   // "B" CARRIER, "C" RELEASE, else "A"
    Processing,   // "B" CARRIER, "C" RELEASE, "D" CLEARINGSERVICE, "E" GENERAL,
                  // "F" SECONDARYCARRIERBATCH, else "A"
    Yes,          // "B" when the value starts with YES, else "A"
    On,           // "B" when the value starts with ON, else "A"
    DisplayMode,  // "B" ICON, "C" OFF, "D" WINDOW, else "A" (DIALOG)
    ListEntry,    // lines longer than the key add the rest (as written) to the load list
    RunProgram,   // lines longer than five characters: the text after "RUN="
};

struct CommandKeyDef {
    std::string_view text;   // as matched: "CONVERTBCU=", "FORMAT", "RUN"
    CommandKey key;          // synonyms share a key (CONVERTDBF=, DBOCOMPILE=, LOADACU=)
    ValueRule rule;
};

// Every key in the reader's order of tests.
extern const std::array<CommandKeyDef, 49> kCommandKeys;

// The values of one command file.
class CommandValues {
public:
    bool found = false;                  // the command file exists
    std::vector<std::string> loadList;   // LOADBCU= / LOADACU= entries in file order

    const std::string& get(CommandKey k) const { return values_[static_cast<size_t>(k)]; }
    // The value with the letters of the command file: the same as get() for
    // keys that keep case and for the switch and letter keys.
    const std::string& written(CommandKey k) const { return written_[static_cast<size_t>(k)]; }
    // Sets both forms; a test or caller that has only one form gives it once.
    void set(CommandKey k, std::string v) { set(k, v, v); }
    void set(CommandKey k, std::string upper, std::string asWritten) {
        values_[static_cast<size_t>(k)] = std::move(upper);
        written_[static_cast<size_t>(k)] = std::move(asWritten);
    }
    // The key's value is the letter "B" (a YES or ON switch that is on, or
    // that letter of a conversion or processing key).
    bool is(CommandKey k, char letter) const {
        const std::string& v = get(k);
        return v.size() == 1 && v[0] == letter;
    }

private:
    std::array<std::string, kCommandKeyCount> values_{};
    std::array<std::string, kCommandKeyCount> written_{};
};

// Reads every key of a command file (a name as the system writes it,
// resolved in the session's current directory). A missing file gives
// found = false and every value empty.
CommandValues readCommandFile(platform::Session& s, std::string_view commandFile);
CommandValues readCommandValues(const shell::KeyFile& file);

// The value of one key ("" when the command file or the key is absent).
std::string CTL52000A(CommandKey key, const CommandValues& file);
// The load list: when `list` holds one empty entry the first value replaces
// it and the others follow; otherwise the values are appended. A missing
// command file leaves the list as it is.
std::vector<std::string> CTL52000A(const CommandValues& file, std::vector<std::string> list);

}  // namespace zq::translator
