#include "app/main_menu.h"

#include "screen/text.h"

// The header's label is the OpenMarks: '*' items open at once in pulled-down mode.
const MenuRecord MainMenuItems = {{
    {MainMenuCount, "** * "},
    {3, " Program "},
    {18, "   File   "},
    {33, "    Edit   "},
    {49, "   Setup   "},
    {65, "    Quit    "},
    {0, ""},
}};

static constexpr std::size_t MainHelpWidth = 76;

const MenuHelp MainMenuHelp = {
    "",
    PaddedText(" Blank : Compare :  Read  : Program : Lock", MainHelpWidth),
    PaddedText(" Load  : Save    :  Fill  : Shell", MainHelpWidth),
    PaddedText(" Edit data in buffer", MainHelpWidth),
    PaddedText(" Select LPT : File Type : Load method : Device Type", MainHelpWidth),
    PaddedText(" Exit program", MainHelpWidth),
    "",
};
