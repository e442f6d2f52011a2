#version 440
// A Gaussian blur in one pass over a small texture, ±7 texels each way (sigma 2.5 texels). Each
// of the 8 x 8 taps falls on a texel corner, so the filtering averages four texels per tap and
// the taps together read every texel of the 14 x 14 block: nothing between them is skipped.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 texel;
};

layout(binding = 1) uniform sampler2D source;

void main() {
    const float sigma = 2.5;
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int j = 0; j < 8; ++j) {
        float oy = float(j) * 2.0 - 7.0 + (j < 4 ? 0.5 : -0.5);
        for (int i = 0; i < 8; ++i) {
            float ox = float(i) * 2.0 - 7.0 + (i < 4 ? 0.5 : -0.5);
            vec2 offset = vec2(ox, oy);
            float w = exp(-dot(offset, offset) / (2.0 * sigma * sigma));
            sum += w * texture(source, qt_TexCoord0 + offset * texel);
            total += w;
        }
    }
    fragColor = sum / total * qt_Opacity;
}
