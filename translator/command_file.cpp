/*
 * Turns the lines of a command file into the key values of a run. Each line is tried against one
 * ordered table of key texts, and the entry it hits names both the key and the rule that makes the
 * value. Single values are stored in two forms, one for comparing and one with the letters as
 * written, while load entries gather in a list of their own. Callers then ask for a value by its
 * key or merge the load entries into a list they already have.
 */
#include "translator/command_file.hpp"

#include "platform/session.hpp"
#include "shell/keyfile.hpp"

namespace zq::translator {

using K = CommandKey;
using R = ValueRule;

// Matching is by prefix and the first hit wins, so a new key that starts with another entry's
// text, such as RUN or FORMAT, must stand before that entry. The size is repeated in the header; a
// number above the count of entries would leave elements with an empty key text.
const std::array<CommandKeyDef, 49> kCommandKeys = {{
    {"DIRECTORY=", K::Directory, R::TextCase},
    {"CONVERTBCU=", K::ConvertBcu, R::Conversion},
    {"CONVERTDBF=", K::ConvertBcu, R::Conversion},
    {"CONVERTNCU=", K::ConvertNcu, R::Conversion},
    {"CONVERTFCU=", K::ConvertFcu, R::Conversion},
    {"PROCESSDATA=", K::ProcessData, R::Processing},
    {"COMPILENSF=", K::CompileNsf, R::Yes},
    {"DISPLAY=", K::Display, R::DisplayMode},
    {"CONVERTACU=", K::ConvertAcu, R::Conversion},
    {"COMPILE1500=", K::Compile1500, R::Yes},
    {"COMPILEX12270=", K::CompileX12270, R::Yes},
    {"COMPILEX12271=", K::CompileX12271, R::Yes},
    {"COMPILEX12276=", K::CompileX12276, R::Yes},
    {"COMPILEX12277=", K::CompileX12277, R::Yes},
    {"COMPILEX12837=", K::CompileX12837, R::Yes},
    {"COMPILEX12835=", K::CompileX12835, R::Yes},
    {"COMPILEX12834=", K::CompileX12834, R::Yes},
    {"COMMANDLOG=", K::CommandLog, R::On},
    {"STATUSLOG=", K::StatusLog, R::On},
    {"DATABASECOMPILE=", K::DatabaseCompile, R::Yes},
    {"DBOCOMPILE=", K::DatabaseCompile, R::Yes},
    {"LOADBCU=", K::LoadList, R::ListEntry},
    {"LOADACU=", K::LoadList, R::ListEntry},
    {"PROVIDER=", K::Provider, R::TextCase},
    {"INSTITUTION=", K::Institution, R::TextCase},
    {"CARRIER=", K::Carrier, R::TextCase},
    {"INPATH=", K::InPath, R::Text},
    {"OUTPATH=", K::OutPath, R::Text},
    {"INFILE=", K::InFile, R::Text},
    {"OUTFILE=", K::OutFile, R::Text},
    {"PATH=", K::Path, R::Text},
    {"JOB#=", K::JobNumber, R::Text},
    {"JOBCONTROLDIRECTORY=", K::JobControlDirectory, R::Text},
    {"JOBCONTROLFILE=", K::JobControlFile, R::Text},
    {"JOBCONTROL=", K::JobControl, R::Text},
    {"BASEDRIVE=", K::BaseDrive, R::Text},
    {"DATADRIVE=", K::DataDrive, R::Text},
    {"PLATFORM=", K::Platform, R::Text},
    {"FORMAT", K::Format, R::Text},
    {"DOCUMENT", K::Document, R::Text},
    {"X12SCAN=", K::X12Scan, R::Yes},
    {"X12REPORT", K::X12Report, R::Text},
    {"USERPATH=", K::UserPath, R::Text},
    {"CLEARINGSERVICE=", K::ClearingService, R::TextCase},
    {"COMPILEX12278=", K::CompileX12278, R::Yes},
    {"RUN", K::Run, R::RunProgram},
    {"SECONDARYCARRIER=", K::SecondaryCarrier, R::TextCase},
    {"DESTINATIONFILE=", K::DestinationFile, R::Text},
    // Seconds a step waits for a table another program holds exclusively.
    {"TABLEWAIT=", K::TableWait, R::Text},
}};

namespace {

struct Choice {
    std::string_view prefix;
    char letter;
};

// The value only has to start with the prefix, so "CARRIERS" counts as CARRIER. "SECONDARYCARRIER"
// without BATCH starts with none of the processing words and gets the letter in otherwise.
char choose(std::string_view value, std::initializer_list<Choice> choices, char otherwise) {
    for (const Choice& c : choices)
        if (value.starts_with(c.prefix)) return c.letter;
    return otherwise;
}

std::string valueOf(const shell::KeyLine& line, const CommandKeyDef& def) {
    // This form is upper-cased, so "yes" in the file still turns a switch on.
    const std::string rest = line.after(def.text);
    switch (def.rule) {
        case R::Text: return rest;
        case R::TextCase: return line.afterText(def.text);
        case R::Conversion:
            return std::string(1, choose(rest, {{"CARRIER", 'B'}, {"RELEASE", 'C'}}, 'A'));
        case R::Processing:
            return std::string(1, choose(rest,
                                         {{"CARRIER", 'B'},
                                          {"RELEASE", 'C'},
                                          {"CLEARINGSERVICE", 'D'},
                                          {"GENERAL", 'E'},
                                          {"SECONDARYCARRIERBATCH", 'F'}},
                                         'A'));
        // A key that is present gives "A" even with nothing after it; only an absent key reads as
        // "".
        case R::Yes: return rest.starts_with("YES") ? "B" : "A";
        case R::On: return rest.starts_with("ON") ? "B" : "A";
        case R::DisplayMode:
            return std::string(1, choose(rest, {{"ICON", 'B'}, {"OFF", 'C'}, {"WINDOW", 'D'}}, 'A'));
        case R::ListEntry: return line.afterText(def.text);
        case R::RunProgram: return line.after("RUN=");
    }
    return {};
}

// The value with the letters the line was written with.
std::string writtenOf(const shell::KeyLine& line, const CommandKeyDef& def, const std::string& value) {
    // Only the two rules named here make an upper-cased value, so the others can hand theirs on as
    // it is.
    switch (def.rule) {
        case R::Text: return line.afterText(def.text);
        case R::RunProgram: return line.afterText("RUN=");
        default: return value;
    }
}

// Whether a line that starts with the key gives it a value at all.
bool counts(const shell::KeyLine& line, const CommandKeyDef& def) {
    if (def.rule == R::ListEntry) return line.size() > def.text.size();
    // "RUN=X" has just five characters and does not count, while "RUN=AB" does. A line that does
    // not count leaves the key free for a later RUN= line.
    if (def.rule == R::RunProgram) return line.size() > 5;
    return true;
}

}  // namespace

CommandValues readCommandValues(const shell::KeyFile& file) {
    CommandValues v;
    v.found = file.found();
    // Kept apart from the values because a first line with an empty value still takes its key and
    // shuts out later ones. Synonyms share the flag, so CONVERTDBF= after CONVERTBCU= is ignored.
    std::array<bool, kCommandKeyCount> taken{};
    for (const shell::KeyLine& line : file) {
        for (const CommandKeyDef& def : kCommandKeys) {
            if (!line.startsWith(def.text)) continue;
            // The line belongs to the first key it starts with.
            if (!counts(line, def)) break;
            if (def.rule == R::ListEntry) {
                v.loadList.push_back(valueOf(line, def));
            } else if (!taken[static_cast<size_t>(def.key)]) {
                taken[static_cast<size_t>(def.key)] = true;
                std::string value = valueOf(line, def);
                // For most rules this is a copy of value, so it has to be made before value is
                // moved from.
                std::string asWritten = writtenOf(line, def, value);
                v.set(def.key, std::move(value), std::move(asWritten));
            }
            break;
        }
    }
    return v;
}

CommandValues readCommandFile(platform::Session& s, std::string_view commandFile) {
    if (commandFile.empty()) return {};
    return readCommandValues(shell::KeyFile::load(s, commandFile, 256));
}

// K::LoadList gives "" for values read from a file, since its lines go to loadList instead.
std::string CTL52000A(CommandKey key, const CommandValues& file) { return file.get(key); }

std::vector<std::string> CTL52000A(const CommandValues& file, std::vector<std::string> list) {
    if (!file.found) return list;
    size_t from = 0;
    // A list of one empty entry counts as unfilled: with the entries A and B it becomes A, B,
    // while a list holding X becomes X, A, B. Starting at 1 keeps A from being added twice.
    if (list.size() == 1 && list[0].empty() && !file.loadList.empty()) {
        list[0] = file.loadList[0];
        from = 1;
    }
    for (size_t i = from; i < file.loadList.size(); ++i) list.push_back(file.loadList[i]);
    return list;
}

}  // namespace zq::translator
