/*
 * Copies the shared application font onto a form and each of its child widgets, every widget
 * keeping whatever CopyFont does not set.
 */
#include "ui/FontPropagation.h"

#include "app/AppGlobals.h"

#include <QFont>
#include <QWidget>

void CopyFont(QFont &target, const QFont &source)
{
    target.setBold(source.bold());
    target.setItalic(source.italic());
    // An empty families list falls back to the single family name; a point size wins over a pixel
    // size, and with neither positive the target keeps its own size.
    target.setFamilies(source.families().isEmpty() ? QStringList{source.family()} : source.families());
    if (source.pointSizeF() > 0)
        target.setPointSizeF(source.pointSizeF());
    else if (source.pixelSize() > 0)
        target.setPixelSize(source.pixelSize());
    target.setStrikeOut(source.strikeOut());
    target.setUnderline(source.underline());
    target.setWeight(source.weight());
}

namespace {

void applyTo(QWidget *w, const QFont &source)
{
    QFont f = w->font();
    CopyFont(f, source);
    w->setFont(f);
}

} // namespace

void PropagateAppFont(QWidget *form)
{
    if (!form)
        return;
    const QFont source = AppFont();
    applyTo(form, source);
    const QList<QWidget *> children = form->findChildren<QWidget *>();
    for (QWidget *w : children)
        applyTo(w, source);
}
