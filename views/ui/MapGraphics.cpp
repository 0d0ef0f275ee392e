#include "views/ui/MapGraphics.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

// Qt's own setter of the shared context, exported by Qt GUI but declared only in its private
// headers. Qt WebEngine makes its context only while none is set.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace kilvar {

namespace {

QOpenGLContext* deferredContext = nullptr;

void releaseSharedContext()
{
    qt_gl_set_global_share_context(nullptr);
    delete deferredContext;
    deferredContext = nullptr;
}

// Runs while the application object is built, before Qt WebEngine's start-up routine.
void registerSharedContext()
{
    if (QOpenGLContext::globalShareContext() != nullptr)
        return;
    deferredContext = new QOpenGLContext;
    qt_gl_set_global_share_context(deferredContext);
    // As Qt WebEngine sets it: Qt's widgets look for the attribute before they share the context.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qAddPostRoutine(releaseSharedContext);
}

}  // namespace

void deferMapGraphics()
{
    qAddPreRoutine(registerSharedContext);
}

void prepareMapGraphics()
{
    if (deferredContext == nullptr || deferredContext->isValid())
        return;
    deferredContext->setFormat(QSurfaceFormat::defaultFormat());
    deferredContext->create();
}

}  // namespace kilvar
