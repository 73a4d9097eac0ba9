/*
 * Runs the pickers for dictionary words and phrases: first a category, then an entry in it, whose
 * text goes to the clipboard and whose id goes back to the caller. Both lists keep their entries
 * in a vector that matches the shown rows by index, and read it again after a change. The small
 * editors return text, and the calling list writes it to the table; the body of a phrase is the
 * exception, written by its own editor.
 */
#include "codes/ui/phrase_screens.hpp"

#include "codes/maint/phrases.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/text.hpp"

namespace zq::codes::ui {

namespace gui = platform::gui;
using platform::padded;
using platform::rtrimmed;

namespace {

// Speaks up for Locked and stays silent for other results, so callers can hand it the result of a
// write without testing it first.
void saidLocked(gui::Kit& kit, DictChange c, const std::string& what) {
    if (c == DictChange::Locked)
        kit.message("Database Access Error", what + " is in use by another user; nothing was changed.");
}

// "Category Edit", "Word Edit": the typed text on Save, the given one on Exit.
std::string textEditor(platform::Session& s, const std::string& title, const std::string& label, const std::string& id,
                       const std::string& text, size_t width) {
    std::string value = padded(text, width);
    // Exit leaves result at the given text, which the caller then writes back unchanged.
    std::string result = text;
    gui::Dialog dlg(*s.kit, title, 120, 100, 260, 600);
    dlg.say(10, 10, "System ID: " + id);
    dlg.get(30, 10, label, value, {}, {.width = static_cast<int>(width)});
    dlg.button(60, 10, "Save", [&] {
        result = rtrimmed(value);
        dlg.end(1);
    });
    dlg.button(60, 80, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return result;
}

// "Phrase Edit": title and text; the text is written on Save.
std::string phraseEditor(platform::Session& s, const std::string& id, const std::string& title) {
    gui::Kit& kit = *s.kit;
    std::string value = padded(title, 48);
    std::string text = phraseText(s, id);
    std::string result = title;
    gui::Dialog dlg(kit, "Phrase Edit", 40, 40, 440, 600);
    dlg.say(10, 10, "System ID: " + id);
    dlg.get(30, 10, "Phrase Title:", value);
    dlg.memo(55, 10, 280, 540, text).setId("Phrase");
    dlg.button(345, 10, "Save", [&] {
        // The body is saved before the title is handed back. If that fails the dialog stays open,
        // and any result other than Done is reported as locked.
        const DictChange c = savePhraseText(s, id, text);
        if (c != DictChange::Done) {
            saidLocked(kit, DictChange::Locked, "The phrase");
            return;
        }
        result = rtrimmed(value);
        dlg.end(1);
    });
    dlg.button(345, 80, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return result;
}

// The words (kind 1) or phrases (kind 2) of one category.
std::string entryList(platform::Session& s, int kind, const DictEntry& category) {
    gui::Kit& kit = *s.kit;
    const bool wordsKind = kind == 1;
    std::vector<DictEntry> entries;
    gui::RowsSource source;
    auto load = [&] {
        entries = wordsKind ? words(s, category.id) : phrases(s, category.id);
        std::vector<std::vector<std::string>> rows;
        for (const DictEntry& e : entries) rows.push_back({e.text});
        source.setRows(std::move(rows));
    };
    load();
    std::string result = "?";
    gui::Dialog dlg(kit, std::string(wordsKind ? "Words" : "Phrases") + " for the category : " + category.text, 40,
                    80, 440, 560);
    gui::Browse& list = dlg.browse(10, 10, 300, 440, source);
    auto current = [&]() -> const DictEntry* {
        // Testing for an empty list first keeps size() - 1 from wrapping round. The pointer leads
        // into entries and is good until the next load().
        if (entries.empty()) return nullptr;
        return &entries[std::min(list.current(), entries.size() - 1)];
    };
    auto refresh = [&] {
        load();
        list.refresh();
    };
    auto edit = [&](const DictEntry& e) {
        if (wordsKind) {
            const std::string t = textEditor(s, "Word Edit", "Word:", e.id, e.text, wordWidth);
            saidLocked(kit, writeWord(s, e.id, t), "The word");
        } else {
            const std::string t = phraseEditor(s, e.id, e.text);
            saidLocked(kit, writePhraseTitle(s, e.id, t), "The phrase");
        }
        // This has to stay the last step: e may refer to an element of entries, and load()
        // replaces that vector.
        refresh();
    };
    dlg.button(320, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(320, 70, "Edit", [&] {
        if (const DictEntry* e = current()) edit(*e);
    });
    dlg.button(320, 130, "Remove", [&] {
        const DictEntry* e = current();
        if (!e) return;
        const std::string title = wordsKind ? "WARNING:Remove word from category." : "WARNING:Remove phrase from category.";
        if (!kit.yesNo(title, "Remove this word?", false)) return;
        saidLocked(kit, wordsKind ? removeWord(s, e->id) : removePhrase(s, e->id), wordsKind ? "The word" : "The phrase");
        refresh();
    });
    dlg.button(320, 200, "Select", [&] {
        const DictEntry* e = current();
        if (!e) return;
        // A word gets a blank after it, FEVER becoming "FEVER ", so text pasted next does not run
        // into it. For a phrase e->text holds just the title, so the body is fetched by id.
        kit.setClipboardText(wordsKind ? e->text + " " : phraseText(s, e->id));
        result = e->id;
        dlg.end(1);
    });
    dlg.button(320, 270, wordsKind ? "Add Word" : "Add", [&] {
        // The row is created first because the editor and the write that follows work on an
        // existing id; an empty id means that nothing was added.
        const std::string id = wordsKind ? addWord(s, category.id) : addPhrase(s, category.id);
        if (id.empty()) {
            kit.message("Database Access Error", "The table is in use by another user; nothing was added.");
            return;
        }
        edit(DictEntry{id, ""});
    }, {.width = 90});
    dlg.run();
    return result;
}

}  // namespace

std::string CTLD35703(platform::Session& s, int kind) {
    gui::Kit& kit = *s.kit;
    std::vector<DictEntry> cats;
    gui::RowsSource source;
    auto load = [&] {
        cats = categories(s);
        std::vector<std::vector<std::string>> rows;
        for (const DictEntry& c : cats) rows.push_back({c.text});
        source.setRows(std::move(rows));
    };
    load();
    std::string result = "?";
    gui::Dialog dlg(kit, kind == 1 ? "Select Word Category" : "Select Phrase Category", 40, 80, 440, 560);
    gui::Browse& list = dlg.browse(10, 10, 300, 440, source);
    auto current = [&]() -> const DictEntry* {
        if (cats.empty()) return nullptr;
        return &cats[std::min(list.current(), cats.size() - 1)];
    };
    auto editName = [&](const DictEntry& c) {
        const std::string name = textEditor(s, "Category Edit", "Category:", c.id, c.text, 48);
        saidLocked(kit, writeCategory(s, c.id, name), "The category");
        // Reading the list again comes after the last use of c, which may refer to an element of
        // cats.
        load();
        list.refresh();
    };
    dlg.button(320, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(320, 70, "Edit", [&] {
        if (const DictEntry* c = current()) editName(*c);
    });
    dlg.button(320, 130, "Remove", [&] {
        const DictEntry* c = current();
        if (!c || !kit.yesNo("WARNING:Remove category.", "Remove this category?", false)) return;
        const DictChange r = removeCategory(s, c->id);
        // NotEmpty has its own message and saidLocked ignores it, so a refusal shows one message
        // and not two.
        if (r == DictChange::NotEmpty)
            kit.message("WARNING:Remove category.", "The category still holds words or phrases; it was not removed.");
        saidLocked(kit, r, "The category");
        load();
        list.refresh();
    });
    dlg.button(320, 200, "Select", [&] {
        const DictEntry* c = current();
        if (!c) return;
        // The category dialog closes whatever the entry list returned, so leaving that list
        // without a choice passes its "?" on to the caller and does not come back to the
        // categories.
        result = entryList(s, kind, *c);
        dlg.end(1);
    });
    dlg.button(320, 270, "Add Category", [&] {
        const std::string id = addCategory(s);
        if (id.empty()) {
            kit.message("Database Access Error", "The category table is in use by another user; nothing was added.");
            return;
        }
        editName(DictEntry{id, ""});
    }, {.width = 110});
    dlg.run();
    return result;
}

}  // namespace zq::codes::ui
