/*
 * Builds an HTML text by appending to one string, so pieces appear in call order; html_end adds
 * closing tags at each call and belongs last, once.
 */
#include "Shared/Tools_HTML.h"

namespace Velmora {

void Tools_HTML::html_header(const std::string& text)
{
    m_text += "<h3>" + text + "</h3>";
}

void Tools_HTML::html_paragraph(const std::string& text)
{
    m_text += "<p>" + text + "</p>";
}

void Tools_HTML::html_list(std::vector<std::string> items)
{
    m_text += "<ul>";
    for (const auto& item : items)
        m_text += "<li>" + item + "</li>";
    m_text += "</ul>";
}

std::string Tools_HTML::html_end()
{
    m_text += "</body></html>";
    return m_text;
}

} // namespace Velmora
