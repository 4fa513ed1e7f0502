// A record page's read of the presets from one state of the file.
#include "pages/record/PresetsRead.h"

#include "platform/RunContext.h"
#include "platform/errors.h"

namespace vnt {

namespace {

const QString kTitle = QStringLiteral("Vorgabewerte");

} // namespace

void beginPagePresetsRead(std::optional<WholeRead> &read, RunContext &ctx, const db::ConnectionPtr &cnn)
{
    // A page drawn without the presets would show costs and legends of nothing, and its tables
    // would be drawn without rows to draw: it is not shown at all.
    if (!beginWholeRead(read, cnn,
                        ctx.SPRACHE() == 1 ? QStringLiteral("The result pages are not shown.")
                                           : QStringLiteral("Die Ergebnisseiten werden nicht angezeigt."),
                        kTitle))
        vnt::raise(err::DialogCancelled, QStringLiteral("Cancel was selected."));
}

bool beginRedrawReads(std::optional<WholeRead> &options, std::optional<WholeRead> &presets, RunContext &ctx,
                      const db::ConnectionPtr &optionsCnn, const db::ConnectionPtr &presetsCnn)
{
    const QString kept = ctx.SPRACHE() == 1
                             ? QStringLiteral("The figures are not drawn again; they show what they showed before.")
                             : QStringLiteral("Die Abbildungen werden nicht neu gezeichnet; sie zeigen, was sie "
                                              "bisher zeigten.");
    return beginWholeRead(options, optionsCnn, kept, QStringLiteral("Optionen"))
           && beginWholeRead(presets, presetsCnn, kept, kTitle);
}

} // namespace vnt
