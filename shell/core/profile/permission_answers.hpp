#pragma once
// The player's answers to permission requests, one per kind, kept in the profile's data
// folder as a small JSON object ({"notifications": "granted", "microphone": "denied"}).
// The file is read again at each request, so a player who edits it or deletes it (to be
// asked again) needs no restart. A file that does not parse counts as no answers and is
// replaced by the next answer; a name or value it does not know is kept out.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "profile/profile_folder.hpp"
#include "shell/result.hpp"

namespace shell {

enum class permission_answer { granted, denied };

// "granted" or "denied".
std::string_view permission_answer_name(permission_answer answer);

// The file's name in the data folder.
inline constexpr std::string_view permission_answers_file_name = "permission-answers.json";

class permission_answers {
public:
    // The answers the text holds; a text that is not a JSON object of "granted" and
    // "denied" strings is an error, and a member of another value is left out.
    static result<permission_answers> parse(std::string_view text);
    // The file's answers; none when it is missing, unreadable or damaged.
    static permission_answers load(const native_path& file);

    std::optional<permission_answer> find(std::string_view kind) const;
    void set(std::string_view kind, permission_answer answer);
    std::string serialize() const;  // one member a line, sorted
    // Records one answer: reads the file again (it may have changed since), sets the
    // answer and replaces the file.
    static result<void> store(const native_path& file, std::string_view kind, permission_answer answer);

    bool empty() const { return answers_.empty(); }

private:
    std::map<std::string, permission_answer, std::less<>> answers_;
};

} // namespace shell
