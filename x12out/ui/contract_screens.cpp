#include "x12out/ui/contract_screens.hpp"

#include <algorithm>

#include "claims/ui/carrier_data.hpp"
#include "codes/tables/codetables.hpp"
#include "database/openers.hpp"
#include "platform/dbf.hpp"
#include "platform/error.hpp"
#include "platform/gui/kit.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"
#include "x12out/contracts.hpp"

namespace zq::x12out {

namespace gui = platform::gui;
using platform::padded;
using platform::Table;
using platform::trimmed;

namespace {

std::string codeText(const char* table, std::string_view letter) {
    const codes::CodeTable* t = codes::codeTable(table);
    return t ? codes::codeText(*t, letter) : std::string();
}
std::string codeLetter(const char* table, std::string_view text) {
    const codes::CodeTable* t = codes::codeTable(table);
    return t ? codes::codeLetter(*t, text) : std::string();
}
std::vector<std::string> codeItems(const char* table) {
    const codes::CodeTable* t = codes::codeTable(table);
    std::vector<std::string> out;
    if (t)
        for (int i = 0; i < t->listCount && i < static_cast<int>(t->texts.size()); ++i)
            out.emplace_back(t->texts[static_cast<size_t>(i)]);
    return out;
}

bool carrierGiven(std::string_view carrier) { return trimmed(carrier).size() == 8; }

std::string keyOf(const ContractCall& c) {
    return c.mode == 3 ? contractKey(c.clearing, "I0000000") : contractKey(c.owner, c.carrier);
}

std::string carrierName(platform::Session& s, std::string_view carrier) {
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!database::openTable(areas, database::table("qdb100"), 1)) return {};
    Table& t = areas.current();
    const std::string k = padded(trimmed(carrier), 8);
    return t.seek(k) && !t.eof() && t.str("QDB10A") == k ? t.trim("QDB10B") : std::string();
}

// The contract row's fields this Part edits.
struct Contract {
    bool found = false;
    std::string insuranceId, accept, idType, control, e, dun, format, phone, version, email, url;
    std::string receiverPassword;
};

template <class F>
bool withContract(platform::Session& s, const std::string& key, bool lock, F&& f) {
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!database::openTable(areas, database::table("qdb020"), 1)) return false;
    Table& t = areas.current();
    if (!t.seek(key) || t.eof() || t.str("QDB02A") != padded(key, 16)) return false;
    if (lock && !t.rlock()) return false;
    f(t);
    t.commit();
    if (lock) t.unlock();
    return true;
}

Contract readContract(platform::Session& s, const std::string& key) {
    Contract c;
    c.found = withContract(s, key, false, [&](Table& t) {
        c.insuranceId = t.trim("QDB02B");
        c.accept = t.trim("QDB02C");
        c.control = t.trim("QDB02D");
        c.e = t.str("QDB02E");
        c.dun = t.trim("QDB02F");
        c.format = t.trim("QDB02I");
        c.phone = t.trim("QDB02J");
        c.version = t.str("QDB02U");
        c.idType = t.trim("QDB02V");
        c.email = t.trim("QDB02X");
        c.url = t.trim("QDB02Y");
    });
    return c;
}

const char* editorTitle(int mode) {
    switch (mode) {
        case 1: return "Provider Insurance Contract Editor";
        case 2: return "Institution Insurance Contract Editor";
        default: return "Clearing Service Contract Editor";
    }
}

std::string configLabel(int mode, std::string_view code) {
    if (code == "AA") return mode == 1 ? "Eligibility Configuration " : "Eligability Configuration ";
    if (code == "AB") return "Claim Submission Configuration ";
    if (code == "AC") return "Claim Status Configuration ";
    if (code == "AD") return "Remittance Configuration ";
    return "Healthcare Review Configuration ";
}

struct Choice {
    const char* text;
    const char* letter;
};

// A column of buttons, one a choice, then the closing button: the letter of
// the choice pressed, else `letter` unchanged.
std::string pickLetter(platform::Session& s, std::string_view letter, const char* title, int bottom, int right,
                       std::initializer_list<Choice> choices, const char* closeText, int buttonWidth) {
    std::string out(letter);
    gui::Dialog dlg(*s.kit, title, 150, 150, bottom, right);
    int row = 10;
    for (const Choice& c : choices) {
        dlg.button(row, 10, c.text, [&out, &dlg, l = c.letter] {
            out = l;
            dlg.end(1);
        }, {.width = buttonWidth});
        row += 30;
    }
    dlg.button(row, 10, closeText, [&] { dlg.end(0); }, {.width = buttonWidth});
    dlg.run();
    return out;
}

}  // namespace

std::string CTLD06900I(std::string_view owner, std::string_view carrier, std::string_view clearing, int mode,
                       int item) {
    static const char* const kCodes[] = {"AA", "AB", "AC", "AD"};
    if (item == 1) return editorTitle(mode);
    if (item >= 2 && item <= 5) return configLabel(mode, kCodes[item - 2]);
    if (item == 7) return configLabel(mode, "AE");
    if (item == 6) return mode == 3 ? contractKey(clearing, "I0000000") : contractKey(owner, carrier);
    return {};
}

std::string CTLD06900G(platform::Session& s, std::string_view flag, int kind) {
    static const char* const kSuffix[] = {"", " 270 Configuration", " 837 Configuration", " 276 Configuration",
                                          " 835 Configuration"};
    std::string title = "Delete Insurance Contract";
    if (kind >= 1 && kind <= 4) title += kSuffix[kind];
    std::string answer, result(flag);
    gui::Dialog dlg(*s.kit, title, 150, 150, 330, 470);
    dlg.say(10, 10, "Select EXIT to not delete.", 280);
    dlg.say(30, 10, "Are you sure you want to delete?", 280);
    dlg.say(50, 10, "(YES/NO)", 100);
    dlg.get(50, 120, answer, {}, {.width = 3}).setId("Answer");
    dlg.button(100, 10, "Continue", [&] {
        result = CTLD06900H(flag, answer);
        dlg.end(1);
    });
    dlg.button(100, 100, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return result;
}

std::string CTLD06902(platform::Session& s, std::string_view letter) {
    return pickLetter(s, letter, "Control Mode", 330, 400,
                      {{"Inactive", "A"}, {"Test", "F"}, {"Production", "I"}},
                      "Exit", 150);
}

std::string CTLD06903(platform::Session& s, std::string_view letter) {
    return pickLetter(s, letter, "Transmission Format", 360, 420,
                      {{"HCFA-1500 Print Image", "D"},
                       {"National Standard Format", "E"},
                       {"ANSI X12 Format", "F"},
                       {"Database Format", "B"}},
                      "Continue", 200);
}

std::string CTLD06905(platform::Session& s, std::string_view letter) {
    return pickLetter(s, letter, "Select Script Application", 380, 420,
                      {{"Transmission", "B"},
                       {"Claim Status", "C"},
                       {"Eligibility of Benefit", "D"},
                       {"Remittance", "E"},
                       {"Acknowledgement", "F"}},
                      "Exit", 200);
}

void CTLD06907(platform::Session& s, std::string_view keyBase, std::string_view carrier,
               std::string_view carrierName, char letter) {
    char keyLetter = 0;
    const char* title = nullptr;
    switch (letter) {
        case 'B': keyLetter = 'I'; title = "Transmission Script Editor"; break;
        case 'C': keyLetter = 'L'; title = "Eligibility Script Editor"; break;
        case 'D': keyLetter = 'K'; title = "Eligibility Script Editor"; break;
        case 'E': keyLetter = 'J'; title = "Remittance Script Editor"; break;
        case 'F': keyLetter = 'L'; title = "Acknowledgement Script Editor"; break;
        default: return;
    }
    const std::string key = std::string(keyBase) + keyLetter;
    s.areas().closeAll();
    std::string text = loadScript(s, key);
    gui::Dialog dlg(*s.kit, title, 40, 40, 460, 600);
    dlg.say(10, 10, std::string(carrier) + "  " + std::string(carrierName), 500).setId("Carrier");
    dlg.memo(40, 10, 340, 540, text).setId("Script");
    dlg.button(400, 10, "Save", [&] {
        if (!UPD06907(s, key, text)) {
            s.messages().message("Script Not Saved",
                                 "The script table is in use by another user; nothing was changed.");
            return;
        }
        dlg.end(1);
    });
    dlg.button(400, 90, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

void CTLD06904(platform::Session& s, std::string_view name) {
    gui::Kit& kit = *s.kit;
    const std::string fileName = trimmed(name) + ".zqf";
    if (!platform::isPlainName(trimmed(name))) {
        kit.message("Programmable Electronic Format Editor", fileName + " is not a file name of the data directory.");
        return;
    }
    const std::filesystem::path file = s.resolve(fileName);
    std::string text;
    try {
        if (platform::isFile(file)) text = platform::readFile(file);
    } catch (const std::exception& e) {
        kit.message("Programmable Electronic Format Editor", std::string(e.what()));
        return;
    }
    gui::Dialog dlg(kit, "Programmable Electronic Format Editor", 40, 40, 460, 600);
    dlg.say(10, 10, fileName, 500).setId("File");
    dlg.memo(40, 10, 340, 540, text).setId("Format");
    dlg.button(400, 10, "Save", [&] {
        try {
            platform::writeFileAtomic(file, text);
        } catch (const std::exception& e) {
            kit.message("Format Not Saved", std::string(e.what()));
            return;
        }
        dlg.end(1);
    });
    dlg.button(400, 90, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

void CTLD06908(platform::Session& s, std::string_view scriptKey) {
    gui::Kit& kit = *s.kit;
    s.areas().closeAll();
    std::string name = padded("script.zqs", 40);
    gui::Dialog dlg(kit, "Export Script", 100, 60, 220, 520);
    dlg.get(10, 10, "File Name:", name).setId("File Name:");
    gui::Say& status = dlg.say(40, 10, "Ready", 300);
    status.setId("status");
    dlg.button(80, 10, "Continue", [&] {
        const std::string file = trimmed(name);
        if (file.empty()) {
            kit.message("Export Script", "Type the name of the file to write the script to.");
            return;
        }
        const std::filesystem::path path = s.resolve(file);
        if (platform::isFile(path) && !kit.yesNo("File Exists", "The " + file + " exists. Overwrite it?", false)) {
            dlg.end(0);
            return;
        }
        status.setText("Please Stand By");
        kit.pump();
        std::string error;
        if (!CTLD06908A(s, path, scriptKey, error)) {
            status.setText("Ready");
            kit.message("Script Not Exported", error);
            return;
        }
        dlg.end(1);
    });
    dlg.button(80, 100, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

std::string CTLD06901(platform::Session& s, const ContractCall& c) {
    if (!carrierGiven(c.carrier)) return "00";
    s.areas().closeAll();
    static const char* const kTitles[] = {"Provider Submitter Data", "Institution Submitter Data",
                                          "Clearing Service Submitter Data"};
    const std::string key = keyOf(c);
    std::string e, name, line1, line2, city, state, zip, phone, contact;
    withContract(s, key, false, [&](Table& t) {
        e = padded(t.str("QDB02E"), 45);
        name = t.trim("QDB02K");
        line1 = t.trim("QDB02L");
        line2 = t.trim("QDB02M");
        city = t.trim("QDB02N");
        state = t.trim("QDB02O");
        zip = t.trim("QDB02P");
        phone = t.trim("QDB02Q");
        contact = t.trim("QDB02R");
    });
    e = padded(e, 45);
    std::string id = trimmed(e.substr(0, 16)), number = trimmed(e.substr(16, 6));
    gui::Dialog dlg(*s.kit, kTitles[std::clamp(c.mode, 1, 3) - 1], 30, 60, 420, 600);
    int row = 10;
    auto field = [&](const char* label, std::string& v, int width) {
        dlg.get(row, 10, label, v, {}, {.width = width});
        row += 28;
    };
    field("Submitter ID:", id, 16);
    field("Submitter Number:", number, 6);
    field("Submitter Name:", name, 40);
    field("Submitter Address Line 1:", line1, 40);
    field("Submitter Address Line 2:", line2, 40);
    field("Submitter City:", city, 32);
    field("Submitter State:", state, 2);
    field("Submitter Zip:", zip, 9);
    field("Submitter Voice Phone:", phone, 10);
    field("Submitter Contact:", contact, 40);
    dlg.button(row + 6, 10, "Save", [&] {
        withContract(s, key, true, [&](Table& t) {
            // Characters 23-42 (the kept part and the EMC ID) stay as they
            // are; 43-45 are written as blanks.
            t.put("QDB02E", padded(id, 16) + padded(number, 6) + e.substr(22, 20) + "   ");
            t.put("QDB02K", name);
            t.put("QDB02L", line1);
            t.put("QDB02M", line2);
            t.put("QDB02N", city);
            t.put("QDB02O", state);
            t.put("QDB02P", zip);
            t.put("QDB02Q", phone);
            t.put("QDB02R", contact);
        });
        dlg.end(1);
    });
    dlg.button(row + 6, 80, "Exit", [&] { dlg.end(0); });
    dlg.run();
    s.areas().closeAll();
    return {};
}

std::string CTLD06906(platform::Session& s, const ContractCall& c) {
    if (!carrierGiven(c.carrier)) return "00";
    s.areas().closeAll();
    static const char* const kTitles[] = {"Provider Receiver Data", "Institution Receiver Data",
                                          "Clearing Service Receiver Data"};
    const std::string key = keyOf(c);
    std::string password, t24;
    withContract(s, key, false, [&](Table& t) {
        password = t.trim("QDB02S");
        t24 = t.str("QDB02T");
    });
    t24 = padded(t24, 24);
    std::string receiver = trimmed(t24.substr(0, 16)), type = trimmed(t24.substr(16, 1));
    gui::Dialog dlg(*s.kit, kTitles[std::clamp(c.mode, 1, 3) - 1], 60, 80, 300, 560);
    dlg.get(10, 10, "Receiver ID:", receiver, {}, {.width = 16});
    dlg.get(38, 10, "Receiver Type:", type, {}, {.width = 1});
    dlg.get(66, 10, "Receiver Password:", password, {}, {.width = 8, .password = true});
    dlg.button(110, 10, "Save", [&] {
        withContract(s, key, true, [&](Table& t) {
            t.put("QDB02T", padded(receiver, 16) + padded(type, 1) + t24.substr(17));
            t.put("QDB02S", password);
        });
        dlg.end(1);
    });
    dlg.button(110, 80, "Exit", [&] { dlg.end(0); });
    dlg.run();
    s.areas().closeAll();
    return {};
}

std::string CTLD06910(platform::Session& s, const ContractCall& c, std::string_view code) {
    const Transaction* tx = transaction(code);
    if (!tx || !carrierGiven(c.carrier)) return "00";
    s.areas().closeAll();
    const std::string key = keyOf(c) + tx->code;
    TxConfig cfg = loadConfig(s, key).value_or(TxConfig{});
    if (!cfg.passwordError.empty()) s.messages().alert({"The stored password cannot be read:", cfg.passwordError});
    std::string mode = codeText("0038", cfg.controlMode);
    gui::Dialog dlg(*s.kit, tx->title, 40, 60, 440, 580);
    gui::Say& modeText = dlg.say(10, 10, "Control Mode: " + mode, 300);
    modeText.setId("Control Mode");
    dlg.button(10, 330, "-", [&] {
        cfg.controlMode = CTLD06902(s, cfg.controlMode);
        modeText.setText("Control Mode: " + codeText("0038", cfg.controlMode));
    }).setId("Control Mode Choice");
    int row = 40;
    auto field = [&](const char* label, std::string& v, int width, bool secret = false) {
        dlg.get(row, 10, label, v, {}, {.width = width, .password = secret});
        row += 28;
    };
    field("Interchange Sender ID:", cfg.senderId, 15);
    field("Interchange Receiver ID:", cfg.receiverId, 15);
    field("Application Sender Code:", cfg.appSender, 16);
    field("Application Receiver Code:", cfg.appReceiver, 16);
    field("Logon:", cfg.logon, 16);
    field("Password:", cfg.password, 16, true);
    field("Dialup Phone Number:", cfg.phone, 16);
    field("URL:", cfg.url, 48);
    row += 10;
    dlg.button(row, 10, "Save", [&] {
        try {
            saveConfig(s, key, cfg);   // a refused lock writes nothing and closes as after a save
        } catch (const platform::Error& e) {
            s.messages().alert({"The configuration was not saved:", e.what()});
        }
        dlg.end(1);
    });
    dlg.button(row, 80, "Delete", [&] {
        if (CTLD06900G(s, "N", tx->deleteKind) == "Y") deleteConfig(s, key);
        dlg.end(1);
    });
    dlg.button(row, 150, "Script", [&] {
        const std::string name = carrierName(s, c.carrier);
        if (std::string_view(tx->code) == "AB") CTLD06907(s, keyOf(c), trimmed(c.carrier), name, 'B');
        else CTLD06907(s, keyOf(c).substr(0, 8), trimmed(c.carrier), name, 'C');
    });
    dlg.button(row, 220, "Acknowledgedment Configuration", [&] { dlg.end(0); }, {.width = 200});
    dlg.button(row, 430, "Exit", [&] { dlg.end(0); });
    dlg.run();
    s.areas().closeAll();
    return {};
}

std::string CTLD06900(platform::Session& s, const ContractCall& c) {
    if (!carrierGiven(c.carrier)) return "00";
    s.areas().closeAll();
    const std::string key = keyOf(c);
    const bool tall = c.variant == 2 || c.variant == 3;
    Contract k = readContract(s, key);
    std::string accept = codeText("0027", k.accept.empty() ? "A" : k.accept);
    const std::string name = c.mode == 3 ? std::string() : carrierName(s, c.carrier);
    std::string next;   // a screen opened after this one closes
    gui::Dialog dlg(*s.kit, editorTitle(c.mode), 40, 60, tall ? 480 : 260, 600);
    int row = 10;
    if (c.mode != 3) {
        dlg.say(row, 10, "Insurance Carrier: " + name, 500).setId("Insurance Carrier");
        row += 28;
        dlg.get(row, 10, "Insurance ID Number:", k.insuranceId, {}, {.width = 18});
        row += 28;
        dlg.get(row, 10, "ID Type:", k.idType, {}, {.width = 2});
        row += 28;
        dlg.combo(row, 10, "Accept Assignment:", accept, codeItems("0027"), 6);
        row += 32;
    }
    std::vector<std::pair<const Transaction*, gui::Say*>> labels;
    auto labelText = [&](const Transaction& t) {
        return configLabel(c.mode, t.code) + CTLD06900F(s, key + t.code);
    };
    if (tall) {
        for (const Transaction& t : kTransactions) {
            gui::Say& l = dlg.say(row, 50, labelText(t), 400);
            l.setId(std::string(t.number) + " Configuration");
            const Transaction* tp = &t;
            dlg.button(row, 10, "-", [&, tp, lp = &l] {
                CTLD06910(s, c, tp->code);
                lp->setText(labelText(*tp));
                k = readContract(s, key);
            }).setId(std::string("Configure ") + t.number);
            labels.emplace_back(&t, &l);
            row += 28;
        }
        row += 6;
        dlg.button(row, 10, "Legacy Configuration", [&] {
            next = "legacy";
            dlg.end(1);
        }, {.width = 160});
        dlg.button(row, 180, "Submitter Data", [&] {
            CTLD06901(s, c);
            k = readContract(s, key);
        }, {.width = 140});
        row += 34;
    }
    auto save = [&] {
        const std::string letter = codeLetter("0027", accept);
        withContract(s, key, true, [&](Table& t) {
            if (c.mode != 3) {
                t.put("QDB02B", k.insuranceId);
                t.put("QDB02C", letter.empty() ? "A" : letter);
                t.put("QDB02V", k.idType);
            }
        });
    };
    dlg.button(row, 10, "Save", [&] {
        save();
        dlg.end(1);
    });
    dlg.button(row, 80, "Delete", [&] {
        if (CTLD06900G(s, "N", 0) == "Y") CTLD06900B(s, "Y", key);
        dlg.end(1);
    });
    if (c.mode != 3)
        dlg.button(row, 150, " ", [&] {
            save();
            claims::ui::CTLD15401(s, "", c.carrier);
            dlg.end(1);
        }).setId("Carrier Editor");
    dlg.button(row, 220, "Exit", [&] { dlg.end(0); });
    dlg.run();
    s.areas().closeAll();
    if (next == "legacy") CTLD06909(s, c);
    return {};
}

std::string CTLD06909(platform::Session& s, const ContractCall& c) {
    if (!carrierGiven(c.carrier)) return "00";
    s.areas().closeAll();
    const std::string key = keyOf(c);
    const bool tall = c.variant == 2 || c.variant == 3;
    Contract k = readContract(s, key);
    const std::string name = c.mode == 3 ? std::string() : carrierName(s, c.carrier);
    std::string accept = codeText("0027", k.accept.empty() ? "A" : k.accept);
    std::string dun = codeText("0027", k.dun.empty() ? "A" : k.dun);
    std::string emc = trimmed(padded(k.e, 45).substr(27, 15));
    std::string national = trimmed(padded(k.version, 10).substr(0, 5));
    std::string local = trimmed(padded(k.version, 10).substr(5, 5));
    std::string scriptLetter;
    gui::Dialog dlg(*s.kit, editorTitle(c.mode), 30, 60, tall ? 500 : 240, 600);
    int row = 10;
    auto say = [&](const std::string& t, const char* id) {
        gui::Say& x = dlg.say(row, 10, t, 500);
        x.setId(id);
        return &x;
    };
    if (c.mode != 3) {
        say("Insurance Carrier: " + name, "Insurance Carrier");
        row += 26;
        dlg.get(row, 10, "Insurance ID:", k.insuranceId, {}, {.width = 18});
        row += 26;
        dlg.combo(row, 10, "Accept Assignment:", accept, codeItems("0027"), 6);
        row += 28;
    }
    if (tall) {
        if (c.variant == 3) {
            dlg.combo(row, 10, "Dun Exclusion:", dun, codeItems("0027"), 6);
            row += 28;
        }
        dlg.get(row, 10, "EMC ID:", emc, {}, {.width = 15});
        row += 26;
        gui::Say* control = say("Control Mode: " + codeText("0038", k.control.empty() ? "A" : k.control),
                                "Control Mode");
        dlg.button(row, 520, "-", [&, control] {
            k.control = CTLD06902(s, k.control.empty() ? "A" : k.control);
            control->setText("Control Mode: " + codeText("0038", k.control));
        }).setId("Control Mode Choice");
        row += 26;
        gui::Say* format = say("Transmission Format: " + codeText("0037", k.format.empty() ? "A" : k.format),
                               "Transmission Format");
        dlg.button(row, 520, "-", [&, format] {
            k.format = CTLD06903(s, k.format.empty() ? "A" : k.format);
            format->setText("Transmission Format: " + codeText("0037", k.format));
        }).setId("Transmission Format Choice");
        row += 26;
        dlg.get(row, 10, "Transmission Phone:", k.phone, {}, {.width = 15});
        row += 26;
        dlg.get(row, 10, "National Version Code:", national, {}, {.width = 5});
        row += 26;
        dlg.get(row, 10, "Local Version Code:", local, {}, {.width = 5});
        row += 26;
        dlg.get(row, 10, "Email:", k.email, {}, {.width = 40});
        row += 26;
        dlg.get(row, 10, "URL:", k.url, {}, {.width = 40});
        row += 30;
        // After each the contract row is read again; the fields of this
        // editor keep what was typed here.
        dlg.button(row, 10, "Submission Data", [&] {
            CTLD06901(s, c);
            k.e = readContract(s, key).e;
        }, {.width = 130});
        dlg.button(row, 150, "Receiver Data", [&] { CTLD06906(s, c); }, {.width = 130});
        dlg.button(row, 290, "Scripts", [&] {
            scriptLetter = CTLD06905(s, "A");
            dlg.end(1);
        });
        row += 34;
    }
    auto save = [&] {
        withContract(s, key, true, [&](Table& t) {
            const std::string a = codeLetter("0027", accept), d = codeLetter("0027", dun);
            t.put("QDB02B", k.insuranceId);
            t.put("QDB02C", a.empty() ? "A" : a);
            if (tall) {
                if (c.variant == 3) t.put("QDB02F", d.empty() ? "A" : d);
                t.put("QDB02D", k.control);
                t.put("QDB02E", padded(padded(k.e, 45).substr(0, 27) + padded(emc, 15), 45));
                t.put("QDB02I", k.format);
                t.put("QDB02J", k.phone);
                t.put("QDB02U", padded(national, 5) + padded(local, 5));
                t.put("QDB02X", k.email);
                t.put("QDB02Y", k.url);
            }
        });
    };
    dlg.button(row, 10, "Save", [&] {
        save();
        dlg.end(1);
    });
    dlg.button(row, 80, "Delete", [&] {
        // The carrier contract table's delete confirmation belongs to its own
        // screen; the contract row alone is deleted here.
        if (CTLD06900G(s, "N", 0) == "Y") {
            withContract(s, key, true, [](Table& t) { t.del(); });
        }
        dlg.end(1);
    });
    if (c.mode != 3)
        dlg.button(row, 150, " ", [&] {
            save();
            claims::ui::CTLD15401(s, "", c.carrier);
            dlg.end(1);
        }).setId("Carrier Editor");
    dlg.button(row, 220, "Exit", [&] { dlg.end(0); });
    dlg.run();
    s.areas().closeAll();
    if (!scriptLetter.empty() && scriptLetter != "A")
        CTLD06907(s, padded(trimmed(c.carrier), 8) + std::string(8, ' '), trimmed(c.carrier), name,
                  scriptLetter[0]);
    return {};
}

}  // namespace zq::x12out
