#include "StateBuffer.h"

int CStateBuffer::Push(CVZBase *) { return 0; }
int CStateBuffer::Pop(CVZBase *) { return 0; }
