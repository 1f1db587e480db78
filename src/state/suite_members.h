#pragma once

// How many plug-ins make up the suite, as its updater keeps them in step: the console's
// update strip, the update panel and the fallback message all quote this one number.
namespace suiteMembers {
constexpr int pluginCount = 15;
}  // namespace suiteMembers
