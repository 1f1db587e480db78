// The session vault as the editor will use it: written after the editor's own edits (typed
// entry and program change), never by host automation, program changes or chunk loads;
// RECOVER reads it back; a missing or unusable profile folder fails quietly.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "plugin/effect_descriptor.h"
#include "plugin/widener_plugin.h"
#include "profile_folder.h"
#include "test_host.h"

namespace {

using testhost::Effect;
using testhost::ProfileFolder;

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

WidenerPlugin& instance(const Effect& fx) { return *instanceOf(fx.effect); }

TEST(SessionVault, HostPathsNeverWriteIt) {
    ProfileFolder profile;
    Effect fx(createEffect);
    fx.set(4, 0.9f);
    fx.dispatch(vst2::effSetProgram, 0, 3);
    fx.setChunk(fx.chunk());
    fx.set(28, 1.0f);
    EXPECT_FALSE(std::filesystem::exists(profile.vaultFile()));
    EXPECT_FALSE(instance(fx).vaultAvailable);
    EXPECT_FALSE(instance(fx).setParameterFromDisplayValue(0, 500.0f));   // crossovers cannot be typed
    EXPECT_FALSE(std::filesystem::exists(profile.vaultFile()));
}

TEST(SessionVault, EditorEditsSaveTheStateText) {
    ProfileFolder profile;
    Effect fx(createEffect);
    EXPECT_TRUE(instance(fx).setParameterFromDisplayValue(4, 150.0f));
    EXPECT_EQ(fileText(profile.vaultFile()), fx.chunk());
    EXPECT_TRUE(instance(fx).vaultAvailable);
    instance(fx).changeProgramFromEditor(5);
    EXPECT_EQ(fileText(profile.vaultFile()), fx.chunk());
    EXPECT_EQ(fileText(profile.vaultFile()).rfind("VEVOVUZEZAROD_V1:5:", 0), 0u);

    // Another instance's edit replaces the file: the last writer wins.
    Effect other(createEffect);
    EXPECT_TRUE(instance(other).setParameterFromDisplayValue(26, 6.0f));
    EXPECT_EQ(fileText(profile.vaultFile()), other.chunk());
}

TEST(SessionVault, RecoverRestoresTheSavedState) {
    ProfileFolder profile;
    Effect editor(createEffect);
    editor.set(28, 1.0f);   // saved while slot B is in use
    instance(editor).setParameterFromDisplayValue(12, 33.0f);
    instance(editor).setParameterFromDisplayValue(8, -40.0f);
    Effect fresh(createEffect);
    EXPECT_NE(fresh.chunk(), editor.chunk());
    EXPECT_TRUE(instance(fresh).restoreSessionVault());
    EXPECT_EQ(fresh.chunk(), editor.chunk());
    EXPECT_EQ(fresh.get(28), 1.0f);

    std::filesystem::remove(profile.vaultFile());
    EXPECT_FALSE(instance(fresh).restoreSessionVault());
    writeFile(profile.vaultFile(), "");
    EXPECT_FALSE(instance(fresh).restoreSessionVault());
    writeFile(profile.vaultFile(), "not a state text at all");
    EXPECT_FALSE(instance(fresh).restoreSessionVault());
    EXPECT_EQ(fresh.chunk(), editor.chunk());
}

TEST(SessionVault, AvailableAtConstructionWhenTheFileHoldsMoreThan16Bytes) {
    struct Case {
        int bytes;   // -1: no file
        bool available;
    };
    for (const Case c : {Case{-1, false}, Case{0, false}, Case{16, false}, Case{17, true}, Case{300, true}}) {
        SCOPED_TRACE(c.bytes);
        ProfileFolder profile;
        if (c.bytes >= 0) {
            writeFile(profile.vaultFile(), std::string(static_cast<std::size_t>(c.bytes), 'x'));
        }
        Effect fx(createEffect);
        EXPECT_EQ(instance(fx).vaultAvailable != 0, c.available);
        // Forming the path at construction created the folders.
        EXPECT_TRUE(std::filesystem::is_directory(profile.vaultFile().parent_path()));
    }
}

TEST(SessionVault, MissingOrUnusableProfileFailsQuietly) {
    ProfileFolder profile;
    ProfileFolder::pointAt(nullptr);
    {
        Effect fx(createEffect);
        EXPECT_FALSE(instance(fx).vaultAvailable);
        EXPECT_FALSE(instance(fx).saveSessionVault());
        EXPECT_FALSE(instance(fx).restoreSessionVault());
        EXPECT_TRUE(instance(fx).setParameterFromDisplayValue(5, 50.0f));   // the edit itself still applies
        EXPECT_EQ(fx.get(5), 0.5f);
        EXPECT_FALSE(instance(fx).vaultAvailable);
    }
    // A profile "folder" that is a file: no folder can be made inside it.
    const std::filesystem::path blocker = profile.root / "blocker";
    writeFile(blocker, "x");
    ProfileFolder::pointAt(blocker.string().c_str());
    Effect fx(createEffect);
    EXPECT_FALSE(instance(fx).saveSessionVault());
    EXPECT_FALSE(instance(fx).restoreSessionVault());
    EXPECT_FALSE(instance(fx).vaultAvailable);
    ProfileFolder::pointAt(profile.root.string().c_str());
}

}  // namespace
