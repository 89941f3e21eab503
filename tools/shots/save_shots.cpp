// The save's messages: a close that cannot save, a session that will not be saved, a failed
// auto-save.
#include <cerrno>

#include "engine/files.h"
#include "shots.h"

namespace files = engine::files;

// The close is emitted straight on the app, and the 0.3 s played afterwards gives the game 18
// frames to answer it.
HALFWAY_SHOT("save-close-failed", "a window close whose save failed: try again or quit") {
    run.press("出门，先挣一笔钱");
    run.play(0.5);
    // Only the rename to the final name fails here, and the fault must stand before the close asks
    // for a save.
    files::inject_fault({files::Op::rename, "city-save.json", ENOSPC, 0, 1000});
    run.app.close_requested.emit();
    run.play(0.3);
    // Chosen shots share one process, so a fault left in place could reach a later shot's saves.
    files::clear_faults();
}

HALFWAY_SHOT("save-close-blocked", "a window close while the refused save file is kept") {
    run.press("出门，先挣一笔钱");
    run.play(0.5);
    run.game.store().blocked = true;
    run.app.close_requested.emit();
    run.play(0.3);
}

HALFWAY_SHOT("save-autosave-failed", "the toast of an auto-save that could not be written") {
    run.press("出门，先挣一笔钱");
    run.play(0.5);
    files::inject_fault({files::Op::write, ".json.tmp", ENOSPC, 0, 1000});
    run.game.saving().queue_save();
    run.game.store().flush();
    run.play(0.5);
    files::clear_faults();
}
