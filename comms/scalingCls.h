#pragma once
// Scaling of raw register words to shown values and back.
class scalingCls {
public:
};
