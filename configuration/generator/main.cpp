// Build-time generator:
//   generator context <app.json> <catalogue dir> <16x16 png> <out.cpp>
//   generator embed <c++ symbol> <input file> <out.cpp>
//   generator ico <out.ico> <png>...
// Every failure prints one message naming what is wrong and exits with status 1.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "context_emitter.hpp"
#include "cpp_literal.hpp"
#include "grant_derivation.hpp"
#include "ico_writer.hpp"
#include "permission_catalogue_loader.hpp"
#include "permission_set_emitter.hpp"
#include "png_decode.hpp"

namespace {

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "generator: " << message << "\n";
    std::exit(1);
}

std::vector<unsigned char> read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) fail(file.string() + ": cannot be read");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_text(const std::filesystem::path& file) {
    const auto bytes = read_bytes(file);
    return {bytes.begin(), bytes.end()};
}

// Writes only when the content changed, so dependent targets are not rebuilt needlessly.
void write_if_changed(const std::filesystem::path& file, const std::string& content) {
    std::error_code ignored;
    if (std::filesystem::exists(file, ignored) && read_text(file) == content) return;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!(out << content)) fail(file.string() + ": cannot be written");
}

template <typename T>
T take(shell::result<T> value, const std::string& what) {
    if (!value) fail(what + ": " + value.error_value().message);
    return std::move(*value);
}

int generate_context(const std::vector<std::string>& a) {
    if (a.size() != 4) fail("usage: context <app.json> <catalogue dir> <16x16 png> <out.cpp>");
    generator::context_inputs inputs;
    inputs.config = take(generator::load_app_config(a[0]), "configuration");

    const auto icon = take(generator::decode_rgba_png(read_bytes(a[2])), a[2]);
    if (icon.width != 16 || icon.height != 16) fail(a[2] + ": the default window icon must be 16 x 16 pixels");
    inputs.default_icon_rgba = icon.pixels;

    const auto catalogue = take(generator::load_permission_catalogue(a[1]), "permission catalogue");
    std::vector<generator::grant_record> records;
    for (const auto& file : inputs.config.grant_files)
        records.push_back(take(generator::load_grant_record(file), "grant record"));
    const auto permissions = take(generator::derive_permission_set(catalogue, records), "grant derivation");
    inputs.permission_set_source = generator::emit_permission_set_source(permissions);

    write_if_changed(a[3], generator::emit_context_source(inputs));
    return 0;
}

int embed(const std::vector<std::string>& a) {
    if (a.size() != 3) fail("usage: embed <c++ symbol> <input file> <out.cpp>");
    const std::string& symbol = a[0];
    const auto split = symbol.rfind("::");
    const std::string ns = split == std::string::npos ? "" : symbol.substr(0, split);
    const std::string name = split == std::string::npos ? symbol : symbol.substr(split + 2);
    std::string source = "// Generated at build time from " + std::filesystem::path(a[1]).filename().string() +
                         ". Do not edit.\n#include <string_view>\n\n";
    if (!ns.empty()) source += "namespace " + ns + " {\n\n";
    source += "namespace { const char " + name + "_text[] = " + generator::string_literal(read_text(a[1])) + "; }\n\n";
    source += "extern const std::string_view " + name + "(" + name + "_text, sizeof " + name + "_text - 1);\n";
    if (!ns.empty()) source += "\n} // namespace " + ns + "\n";
    write_if_changed(a[2], source);
    return 0;
}

int make_ico(const std::vector<std::string>& a) {
    if (a.size() < 2) fail("usage: ico <out.ico> <png>...");
    std::vector<std::vector<unsigned char>> images;
    for (std::size_t i = 1; i < a.size(); ++i) images.push_back(read_bytes(a[i]));
    const auto ico = take(generator::write_ico(images), "icon file");
    write_if_changed(a[0], std::string(ico.begin(), ico.end()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) fail("usage: generator context|embed|ico ...");
    const std::string mode = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (mode == "context") return generate_context(args);
    if (mode == "embed") return embed(args);
    if (mode == "ico") return make_ico(args);
    fail("unknown mode \"" + mode + "\"");
}
