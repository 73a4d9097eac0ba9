// The editors of the conversion definitions: zq.fcu and zq.dbo, zq.ncu, the
// X12 837 definitions (*.acu) and the basic conversion definitions (*.bcu).
#pragma once
#include <functional>
#include <string>

#include "conversion/ui/text_editor.hpp"

namespace zq::conversion::ui {

// CTLD29900: "ZQ.FCU Editor" (1) or "ZQ.DBO Editor" (2), with "Note Pad".
void CTLD29900(platform::Session& s, int which, const TextEditors& editors);
// CTLD32600: "ZQ.NCU Editor"; "Source File" (shown when the SOURCEFILE= file
// exists) opens it in the text editor.
void CTLD32600(platform::Session& s, const TextEditors& editors);
// CTLD42300: "ACU Editor : " + file; "Source" hands the definition's source
// file to `viewX12`.
void CTLD42300(platform::Session& s, const std::string& file, const TextEditors& editors,
               const std::function<void(const std::string&)>& viewX12);
// CTLD36100: "Basic Conversion Utility Editor " on `file`, or one chosen
// (without one, "Save" asks where to write); "Source" hands a CSV source
// file to `viewCsv`; "Beautify" asks and renumbers the FIELD= lines.
void CTLD36100(platform::Session& s, const std::string& startFolder, const std::string& file,
               const TextEditors& editors, const std::function<void(const std::string&)>& viewCsv);

}  // namespace zq::conversion::ui
