#version 440
// The story's drifting ground: the dark fill, the two soft glows (each a
// disc fading from its colour at 55 % in the middle to nothing at the rim)
// and the vignette over them. Every part of it changes slowly across the
// window, so its colour is worked out at the points of a fine grid and
// blended across each cell: a tick of the clock then costs no more than
// one plain fill of the window. (Worked out for every pixel, or drawn as
// pictures of their own under a layer, the glows cost two to three times
// that, and the fill rate is what a software renderer runs short of.)
layout(location = 0) in vec4 qt_Vertex;
layout(location = 1) in vec2 qt_MultiTexCoord0;
layout(location = 0) out vec4 colour;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    // The item's size in pixels.
    vec2 area;
    // The glows' colours, opaque.
    vec4 firstTint;
    vec4 lastTint;
    // Each glow's centre (x, y) and radius (z) in the item's pixels.
    vec4 firstDisc;
    vec4 lastDisc;
    // Where the vignette reaches its darkest, from the middle.
    float vignetteRadius;
};
out gl_PerVertex { vec4 gl_Position; };

float glow(vec2 p, vec4 disc)
{
    return 0.55 * clamp(1.0 - length(p - disc.xy) / max(disc.z, 1.0), 0.0, 1.0);
}

void main()
{
    vec2 p = qt_MultiTexCoord0 * area;
    vec3 c = vec3(11.0 / 255.0);
    c = mix(c, firstTint.rgb, glow(p, firstDisc));
    c = mix(c, lastTint.rgb, glow(p, lastDisc));
    float shade = (170.0 / 255.0)
                  * clamp(length(p - 0.5 * area) / max(vignetteRadius, 1.0), 0.0, 1.0);
    c *= 1.0 - shade;
    colour = vec4(c, 1.0) * qt_Opacity;
    gl_Position = qt_Matrix * qt_Vertex;
}
