// A temporary folder with a session on it whose dialogs a script plays.
#pragma once

#include <memory>
#include <utility>

#include "platform/gui/scripted.hpp"
#include "platform/session.hpp"
#include "x12in/tests/fixtures.hpp"

namespace fx {

struct ScreenEnv {
    TempDir dir;
    zq::platform::Session s{dir.path, dir.path};
    std::unique_ptr<zq::platform::gui::ScriptedKit> kit;
    void play(zq::platform::gui::Script script) {
        kit = std::make_unique<zq::platform::gui::ScriptedKit>(std::move(script));
        s.kit = kit.get();
        s.setMessages(kit.get());
    }
    ~ScreenEnv() { s.setMessages(nullptr); }
};

}  // namespace fx
