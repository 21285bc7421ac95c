#pragma once

#include <string>
#include <vector>

namespace Velmora {

// Builds a small HTML document for help and instruction panels, piece by piece. Texts go in as
// they are (callers may put mark-up inside); outside text is escaped by the caller first.
class Tools_HTML {
public:
    void html_header(const std::string& text);
    void html_paragraph(const std::string& text);
    void html_list(std::vector<std::string> items);
    // Appends the closing tags and returns the whole text; the builder is not reset.
    std::string html_end();

private:
    std::string m_text = "<html><body>";
};

} // namespace Velmora
