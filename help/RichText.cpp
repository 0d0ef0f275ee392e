#include "help/RichText.h"

namespace kilvar {

// Joins the runs' text in order; their formats are dropped.
std::string RichText::Paragraph::text() const
{
    std::string all;
    for (const Run& run : runs)
        all += run.text;
    return all;
}

}  // namespace kilvar
