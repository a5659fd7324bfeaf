#pragma once
// A script of the headless backend built line by line, each line at the script's clock.
#include <string>
#include <vector>

namespace qxtest {

class Script {
public:
    // A line at the script's clock, ms after the line before.
    Script& at(int afterMs, const std::string& line) {
        t_ += afterMs;
        lines_.push_back(std::to_string(t_) + " " + line);
        return *this;
    }
    Script& click(int afterMs, int x, int y, const char* verb = "click") {
        return at(afterMs, std::string(verb) + " " + std::to_string(x) + " " + std::to_string(y));
    }
    Script& doubleClick(int afterMs, int x, int y) { return click(afterMs, x, y).click(0, x, y); }
    Script& say(int afterMs, const std::string& text) { return at(afterMs, "text " + text).at(100, "key 13"); }
    const std::vector<std::string>& lines() const { return lines_; }
    int now() const { return t_; }

private:
    int t_ = 0;
    std::vector<std::string> lines_;
};

} // namespace qxtest
