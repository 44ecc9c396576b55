// The session using a widget, which only the floor above it links.
#include <QFixWidget>
