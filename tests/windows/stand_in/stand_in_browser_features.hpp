#pragma once
// The browser process's feature switches, as the environment is made with them.
//
// ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments: "If a switch is
// specified multiple times, only the last instance is used", except --enable-features
// and --disable-features, which "are merged": the enabled features are the union of the
// given ones and the built-in ones, and a disabled feature is removed from them.
// CreateCoreWebView2EnvironmentWithOptions: WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS "is
// appended" to the options' arguments.

#include <string>

namespace stand_in {

// Reads the arguments of the environment being made: the options' own, then the
// environment variable's. QUILLABRONT_STANDIN_BROWSER_ARGUMENTS_IGNORED=1 models a
// runtime that ignored them all ("If a switch fails to parse, the switch is ignored").
void take_browser_arguments(const std::string& from_options);

// Whether a built-in feature of the browser is on (IntensiveWakeUpThrottling is, by
// default, since Chromium 88).
bool browser_feature_enabled(const std::string& name);

// Whether the browser was started with the switch `--<name>` (with or without a value).
bool browser_switch_given(const std::string& name);

} // namespace stand_in
