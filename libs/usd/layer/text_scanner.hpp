#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/result.hpp"
#include "base/text.hpp"

namespace kestrune::usd {

/// The characters of the names and literals that a layer keeps, each spelling once, so that the text of its file need
/// not outlive the reading: in a large file that text is mostly numbers.
class KeptText {
public:
    std::string_view keep(std::string_view text);

private:
    std::unordered_set<std::string_view> known_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;
    std::size_t room_ = 0;
};

/// Takes the words, literals and punctuation of a text layer. Every call first passes white space and comments; line
/// ends count as white space, because what follows always shows where a statement ends.
class TextScanner {
public:
    /// The names and literals that it returns are kept in `kept`, not in `text`.
    TextScanner(std::string_view text, KeptText& kept)
        : begin_(text.data()), at_(begin_), end_(begin_ + text.size()), kept_(kept) {}

    /// The next character, 0 at the end.
    char peek() {
        while (at_ != end_ && is_ascii_space(*at_)) ++at_;
        if (at_ != end_ && (*at_ == '#' || *at_ == '/')) skip_comments();
        return at_ == end_ ? '\0' : *at_;
    }
    bool at_end() { return peek() == '\0' && at_ == end_; }
    bool at_string() { return peek() == '"' || peek() == '\''; }
    /// Whether only blanks are left on this line.
    bool at_line_end() const;

    bool accept(char punctuation) {
        if (peek() != punctuation) return false;
        ++at_;
        return true;
    }
    Result<> expect(char punctuation) {
        if (accept(punctuation)) return {};
        return expected(std::string{'\'', punctuation, '\''});
    }

    /// A name, which may contain ':'. Empty when something else follows.
    std::string_view peek_word();
    bool accept_word(std::string_view word);
    Result<std::string_view> word();
    /// Words joined by dots, as in the name of a type.
    Result<std::string_view> dotted_word();

    /// False, with nothing taken, when no number follows.
    bool accept_number(double& number);
    Result<double> number();
    Result<std::string_view> string();
    /// What stands between the '@'s.
    Result<std::string_view> asset();
    /// What stands between '<' and '>'.
    Result<std::string_view> path();

    /// Hands back the whole pages of the text that has been passed, once there are many of them: nothing that the
    /// scanner returns points into the text. Only for text that nothing else reads.
    void let_passed_text_go();

    /// Passes one literal or one bracketed group, whatever it holds.
    Result<> skip_value();

    /// Calls `item` for each of the comma-separated items between the brackets.
    template <class Item>
    Result<> list(char open, char close, Item&& item) {
        TRY(expect(open));
        while (!accept(close)) {
            TRY(item());
            if (!accept(',')) return expect(close);
        }
        return {};
    }

    /// An error that names the current line.
    [[gnu::cold]] tl::unexpected<Error> error(std::string_view message) const;
    [[gnu::cold]] tl::unexpected<Error> expected(std::string_view what) const;

private:
    std::string_view rest() const { return {at_, static_cast<std::size_t>(end_ - at_)}; }
    void skip_comments();
    Result<std::string_view> delimited(std::size_t opening_length, std::string_view closing);
    /// As their namesakes, but in the text or, for literals that differ from their spelling, in `kept`.
    Result<std::string_view> text_word();
    Result<std::string_view> text_string();
    Result<std::string_view> text_asset();
    Result<std::string_view> text_path();

    /// The start of the text that has not been let go, and the lines before it.
    const char* begin_;
    std::size_t lines_let_go_ = 0;
    const char* at_;
    const char* end_;
    KeptText& kept_;
};

}  // namespace kestrune::usd
