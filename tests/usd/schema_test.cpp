/*
 * Checks how transforms, primvars, material bindings, preview surfaces and skeleton animation are
 * read from composed stages. Each test writes its scene as USDA text, which `UsdScene` turns into
 * files and opens, and then passes prims looked up by path to the schema functions. The scenes mix
 * valid input with blocked, absent or mismatched values, so an edit to one line can change which
 * rule an expectation covers.
 */
#include "scene.hpp"
#include "usd/schema/material_binding.hpp"
#include "usd/schema/preview_surface.hpp"
#include "usd/schema/skeleton.hpp"

namespace kestrune::usd {
namespace {

using test::UsdScene;
using testing::ElementsAre;

TEST(UsdSchema, AppliesEveryTransformOperation) {
    // The point (1, 2, 3) in B is moved by B's operations, the last in the order first, and then
    // by A, 10 along x. In the first case the scale gives (2, 6, 12), the translation (3, 6, 12)
    // and A (13, 6, 12). `!resetXformStack!` drops A and the operations listed before it. A zero
    // scale followed by its inverse, an absent operation, a scale with only time samples and an
    // operation on a Scope leave the point at (11, 2, 3).
    const struct {
        std::string_view type, attributes, order;
        glm::dvec3 moved;
    } cases[] = {
        {"Xform",
         "half3 xformOp:scale = (2, 3, 4); double3 xformOp:translate:a = (1, 0, 0)",
         R"("xformOp:translate:a", "xformOp:scale")",
         {13, 6, 12}},
        {"Xform", "float xformOp:rotateZ = 90", R"("!invert!xformOp:rotateZ")", {12, -1, 3}},
        {"Xform", "float3 xformOp:rotateXYZ = (90, 0, 90)", R"("xformOp:rotateXYZ")", {13, 1, 2}},
        {"Xform", "float3 xformOp:rotateZYX = (90, 0, 90)", R"("xformOp:rotateZYX")", {8, -3, 1}},
        {"Xform", "quatd xformOp:orient = (0, 0, 1, 0)", R"("xformOp:orient")", {9, 2, -3}},
        {"Xform",
         "double xformOp:translateY = 5; float xformOp:scaleZ = 2",
         R"("xformOp:translateY", "!resetXformStack!", "xformOp:scaleZ")",
         {1, 2, 6}},
        {"Xform",
         "float3 xformOp:scale = (0, 0, 0)",
         R"("xformOp:scale", "!invert!xformOp:scale", "xformOp:absent")",
         {11, 2, 3}},
        {"Xform", "float3 xformOp:scale.timeSamples = { 0: (2, 2, 2) }", R"("xformOp:scale")", {11, 2, 3}},
        {"Scope", "float3 xformOp:scale = (2, 2, 2)", R"("xformOp:scale")", {11, 2, 3}},
    };
    for (const auto& [type, attributes, order, moved] : cases) {
        const UsdScene scene(fmt::format(R"(def Xform "A" {{
            double3 xformOp:translate = (10, 0, 0); token[] xformOpOrder = ["xformOp:translate"]
            def {} "B" {{ {}; token[] xformOpOrder = [{}] }} }})",
                                         type, attributes, order));
        const glm::dvec3 point = TransformCache().local_to_world(scene["/A/B"]) * glm::dvec4(1, 2, 3, 1);
        EXPECT_LT(glm::distance(point, moved), 1e-9) << order;
    }
}

TEST(UsdSchema, FlattensPrimvarsAndPicksTheFirstUsableUvSet) {
    const UsdScene scene(R"(def Mesh "M" {
        texCoord2f[] primvars:st = [(0, 0)]; int[] primvars:st:indices = [0, 1]
        double2[] primvars:uv = [(9, 9)]
        float2[] primvars:UVMap = [(1, 2), (3, 4)]; int[] primvars:UVMap:indices = [1, 0, 1]
        texCoord2f[] primvars:map1.timeSamples = { 0: [] }; float2[] primvars:Tex = []; float2[] primvars:st1
        float[] primvars:pairs = [1, 2, 3, 4] (elementSize = 2); int[] primvars:pairs:indices = [1]
        normal3f[] primvars:normals = [(0, 0, 1)]; int[] primvars:normals:indices = None
        normal3f[] normals = [(1, 0, 0)] })");
    // `UVMap` is chosen: index 1 of `st` has no value, and `uv` is passed over too. The indices 1,
    // 0, 1 of `UVMap` pick (3, 4), (1, 2) and (3, 4).
    EXPECT_THAT(mesh_uvs(scene["/M"]).values->floats, ElementsAre(3, 4, 1, 2, 3, 4));
    EXPECT_EQ(mesh_uv_set_count(scene["/M"]), 3u);
    // With two numbers per element, index 1 means the second pair.
    EXPECT_THAT(read_primvar(scene["/M"], "primvars:pairs", types::float1.array()).values->floats, ElementsAre(3, 4));
    // `primvars:normals` wins over `normals`, and its blocked indices count as none.
    EXPECT_THAT(mesh_normals(scene["/M"]).values->floats, ElementsAre(0, 0, 1));
}

TEST(UsdSchema, ResolvesMaterialBindings) {
    const UsdScene scene(R"(
        def Material "Red" {} def Material "Blue" {} def Material "Green" {}
        def "A" {
            rel material:binding = </Red>
            rel forward = </Blue>
            def "Inherits" { rel material:binding = None; rel material:binding:preview = </Blue> }
            def "Forwarded" { rel material:binding = </A.forward> }
            def "Broken" { rel material:binding = </A> }
        }
        def "Strong" {
            rel material:binding = </Red> (bindMaterialAs = "strongerThanDescendants")
            def "Own" { rel material:binding = </Blue> }
        }
        def "C" {
            rel material:binding = </Red>
            rel material:binding:collection:n10 = [</C.collection:all>, </Blue>]
            rel material:binding:collection:n9 = [</C.collection:exact>, </Green>]
            rel collection:all:includes = [</C.collection:more>, </C.collection:all>]
            rel collection:all:excludes = </C/In/Out>
            rel collection:more:includes = </C/In>
            rel collection:exact:includes = </C/In>
            token collection:exact:expansionRule = "explicitOnly"
            def "In" { def "Below" {} def "Out" {} def "Own" { rel material:binding = </Green> } }
        })");
    // A blocked binding lets the parent's through, but one to a prim that is no material gives
    // none at all. In C, `n9` goes before `n10`, by number and not by spelling or position, so In
    // is green. The collection of `n9` holds In alone, so Below falls to `n10` and is blue. Out is
    // excluded there and takes C's direct binding, while Own's nearer binding beats C's
    // collections. `all` also includes itself, which must not keep the search from ending.
    const std::pair<const char*, const char*> cases[] = {
        {"/A/Inherits", "/Red"}, {"/A/Forwarded", "/Blue"}, {"/A/Broken", ""},     {"/Strong/Own", "/Red"},
        {"/C/In", "/Green"},     {"/C/In/Below", "/Blue"},  {"/C/In/Out", "/Red"}, {"/C/In/Own", "/Green"}};
    MaterialBindings bindings(*scene.stage);
    for (const auto& [path, material] : cases) {
        const Prim* bound = bindings.bound_material(scene[path]);
        EXPECT_EQ(bound ? bound->path.text() : "", material) << path;
    }
}

TEST(UsdSchema, FollowsOnlyDirectConnectionsToKnownShaders) {
    const UsdScene scene(R"(
        def Material "Instanced" (instanceable = true; references = @lib/m.usda@</M>) {}
        def Material "Other" (references = @lib/m.usda@</M>) { over "S" { token info:id = "ND_standard_surface" } }
        def Material "Dangling" (references = @lib/m.usda@</M>) { token outputs:surface.connect = <S.outputs:none> })",
                         {{"lib/m.usda", R"(def Material "M" {
            token outputs:surface.connect = <S.outputs:surface>
            def Shader "S" {
                token info:id = "UsdPreviewSurface"; token outputs:surface
                color3f inputs:diffuseColor.connect = <../T.outputs:rgb>
                normal3f inputs:normal.connect = <../G.outputs:rgb>
                double inputs:opacity = 0.5; int inputs:useSpecularWorkflow = 2
            }
            def Shader "T" { token info:id = "UsdUVTexture"; asset inputs:file = @./m.usda@; float3 outputs:rgb }
            def NodeGraph "G" { float3 outputs:rgb.connect = <../T.outputs:rgb> } })"}});
    const auto surface = read_preview_surface(*scene.stage, scene["/Instanced"]).value();
    // The asset path is relative to the layer in `lib` that contains it, not to the root layer
    // that references it.
    EXPECT_EQ(surface.diffuse_texture.value().resolved, scene.folder / "lib/m.usda");
    // The normal input reaches its texture only through a node graph, which is not followed.
    EXPECT_FALSE(surface.normal_texture);
    // The opacity is written as a double, and its 0.5 is not taken.
    EXPECT_EQ(surface.opacity, 1.0f);
    EXPECT_TRUE(surface.use_specular_workflow);
    // Other changes the shader's id to one that is not read, and Dangling connects to an output
    // that does not exist.
    EXPECT_FALSE(read_preview_surface(*scene.stage, scene["/Other"]));
    EXPECT_FALSE(read_preview_surface(*scene.stage, scene["/Dangling"]));
}

TEST(UsdSchema, FindsTheNearestAnimationSource) {
    const UsdScene scene(R"(
        def SkelAnimation "Walk" {}
        class "Bound" (apiSchemas = ["SkelBindingAPI"]) { rel skel:animationSource = </Walk> }
        def Skeleton "Rootless" (inherits = </Bound>) {}
        def SkelRoot "Root" (inherits = </Bound>) {
            def Skeleton "Inherits" {}
            def Skeleton "Cleared" (apiSchemas = ["SkelBindingAPI"]) { rel skel:animationSource = None }
            def Skeleton "Unsound" { token[] joints = ["A/B", "A"] }
        })");
    // Inherits has no binding of its own and takes the one that Root gets from the class.
    EXPECT_EQ(&SkeletonAnimation::find(*scene.stage, scene["/Root/Inherits"]).value().prim(), &scene["/Walk"]);
    // Rootless has the binding but no SkelRoot above it. Cleared blocks the source, which here,
    // unlike for materials, also stops the parent's. Unsound lists the joint A/B before its parent
    // A.
    for (const auto path : {"/Rootless", "/Root/Cleared", "/Root/Unsound"}) {
        EXPECT_FALSE(SkeletonAnimation::find(*scene.stage, scene[path])) << path;
    }
}

}  // namespace
}  // namespace kestrune::usd
