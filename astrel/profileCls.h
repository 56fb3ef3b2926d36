#pragma once
// Astrel schedule service; holds the schedule being edited or transferred.
class profileCls {
public:
};
