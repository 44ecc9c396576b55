// The session naming a widget by its module's folder, which the folder of Qt Core's
// headers would let it find.
#include <QtFixWidgets/QFixWidget>
