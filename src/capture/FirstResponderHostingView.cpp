#include "FirstResponderHostingView.h"

#include "ui/FocusRing.h"

FirstResponderHostingView::FirstResponderHostingView(QWidget *rootView, QWidget *parent)
    : QWidget(parent)
    , m_rootView(rootView)
{
    m_rootView->setParent(this);
    // The view is the window's whole content: no focus ring around it.
    FocusRing::setDrawn(m_rootView, false);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_rootView);
}

void FirstResponderHostingView::resizeEvent(QResizeEvent *)
{
    m_rootView->setGeometry(rect());
}
