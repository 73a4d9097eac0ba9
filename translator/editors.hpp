// The text work behind the editors and viewers of the administration
// program: the command-file editor's Verify and new-file header, the
// CSV viewer's reader, the command-log
// search and the frame conversion's raw-line analysis. No display here; the
// screens are in translator/ui/editors.hpp.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform { class MessageSink; }

namespace zq::translator {

// Lines of a text split at every CR or LF, empty lines dropped.
std::vector<std::string> editorLines(std::string_view text);

// ---- command files, scripts and report configurations (kind 1, 2, 3)

struct EditorKind {
    std::string title;         // "Command File Editor"
    std::string extension;     // ".cmd"
    std::string selection;     // "Command File Editor Selection"
    std::string label;         // "Command File Name"
    std::string generated;     // " Command File Generated :"
};
// The kind's texts; nothing for an unknown kind.
std::optional<EditorKind> editorKind(int kind);

// The file of a name: dataDir + "\" + name, with the kind's extension added
// when the name holds no point before its last character.
std::string commandFileName(std::string_view dataDir, std::string_view name, std::string_view extension);

// CTLD30001A's header of a new file (lines end with CR LF).
std::string newCommandFileHeader(int kind, std::string_view fileName, std::string_view dataDir,
                                 std::string_view date, std::string_view time);

// CTLD30000A Verify: DIRECTORY= and PATH= lines that name another folder
// than `dataDir` are changed to it when the user says "Yes" (asked through
// `sink`, titled "Verify"); every line ends with CR LF and empty lines are
// dropped. Shows "Verify Complete" when done.
std::string CTLD30000A(std::string_view text, std::string_view dataDir, platform::MessageSink& sink);

// ---- CSV viewer

// The records of a CSV file: LF, CR LF and CR each end a record, and the
// empty record after the last line end counts. Fields follow the usual
// quoting rules (a quoted field may hold commas, line ends and doubled
// quotes). Every record has `columns` cells, the number of fields of the
// first record: fields beyond it are dropped; a short record keeps its last
// field in the last column and leaves the columns before it empty.
struct CsvTable {
    size_t columns = 0;
    std::vector<std::vector<std::string>> records;
};
CsvTable readCsv(std::string_view bytes);

// ---- command log and raw lines

// The first of `lines` from `from` on (0-based) that holds `text` without
// regard to case; nothing when none does or the text is empty.
std::optional<size_t> locate(const std::vector<std::string>& lines, size_t from, std::string_view text);

// The right-click analysis of a raw line of the frame conversion: the line
// number, one item for each run of non-blank characters followed by a
// blank (column, length and text), and the total of their lengths.
std::vector<std::string> lineAnalysis(std::string_view line, long recno);

}  // namespace zq::translator
