/*
 * Describes to GDBus the interfaces the application's objects answer. One XML text is parsed on
 * first use into a node description kept for the life of the process, and the accessors return
 * pointers into it. They find an interface by its position, so the order in the XML and the index
 * numbers must change together.
 */
#include "host/a11y/atspi/interfaces.h"

namespace host::a11y::atspi {
namespace {

// GDBus checks traffic against these signatures: a call to a method not listed, or with other
// argument types, is refused before it reaches on_question, and a reply of another type is not
// accepted either. A change here therefore goes with a change to the code that builds the reply.
// GetExtents returns one structure of four integers, ((iiii)) with the argument list around it,
// while GetPosition returns two separate integers, (ii). Id is the one property declared writable.
constexpr const char* kInterfacesXml = R"xml(<node>
  <interface name="org.a11y.atspi.Accessible">
    <property name="Name" type="s" access="read"/>
    <property name="Description" type="s" access="read"/>
    <property name="Parent" type="(so)" access="read"/>
    <property name="ChildCount" type="i" access="read"/>
    <property name="Locale" type="s" access="read"/>
    <property name="AccessibleId" type="s" access="read"/>
    <property name="HelpText" type="s" access="read"/>
    <method name="GetChildAtIndex"><arg direction="in" type="i"/><arg direction="out" type="(so)"/></method>
    <method name="GetChildren"><arg direction="out" type="a(so)"/></method>
    <method name="GetIndexInParent"><arg direction="out" type="i"/></method>
    <method name="GetRelationSet"><arg direction="out" type="a(ua(so))"/></method>
    <method name="GetRole"><arg direction="out" type="u"/></method>
    <method name="GetRoleName"><arg direction="out" type="s"/></method>
    <method name="GetLocalizedRoleName"><arg direction="out" type="s"/></method>
    <method name="GetState"><arg direction="out" type="au"/></method>
    <method name="GetAttributes"><arg direction="out" type="a{ss}"/></method>
    <method name="GetApplication"><arg direction="out" type="(so)"/></method>
    <method name="GetInterfaces"><arg direction="out" type="as"/></method>
  </interface>
  <interface name="org.a11y.atspi.Application">
    <property name="ToolkitName" type="s" access="read"/>
    <property name="Version" type="s" access="read"/>
    <property name="AtspiVersion" type="s" access="read"/>
    <property name="Id" type="i" access="readwrite"/>
    <method name="GetLocale"><arg direction="in" type="u"/><arg direction="out" type="s"/></method>
  </interface>
  <interface name="org.a11y.atspi.Component">
    <method name="Contains">
      <arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/>
      <arg direction="out" type="b"/>
    </method>
    <method name="GetExtents"><arg direction="in" type="u"/><arg direction="out" type="(iiii)"/></method>
    <method name="GetPosition">
      <arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/>
    </method>
    <method name="GetSize"><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
    <method name="GetLayer"><arg direction="out" type="u"/></method>
    <method name="GetMDIZOrder"><arg direction="out" type="n"/></method>
    <method name="GrabFocus"><arg direction="out" type="b"/></method>
    <method name="GetAlpha"><arg direction="out" type="d"/></method>
  </interface>
  <interface name="org.a11y.atspi.Action">
    <property name="NActions" type="i" access="read"/>
    <method name="GetDescription"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
    <method name="GetName"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
    <method name="GetLocalizedName"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
    <method name="GetKeyBinding"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
    <method name="GetActions"><arg direction="out" type="a(sss)"/></method>
    <method name="DoAction"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  </interface>
  <interface name="org.a11y.atspi.Cache">
    <method name="GetItems"><arg direction="out" type="a((so)(so)(so)iiassusau)"/></method>
  </interface>
</node>)xml";

// The static is initialised once even if the main and glib threads come here together. Nothing
// releases it, so pointers taken from it stay valid until the process ends.
GDBusNodeInfo* parsed() {
  // Built into the program: a parse failure is a fault of this file, found by any test.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfacesXml, nullptr);
  return node;
}

}  // namespace

// Borrowed pointers, counted from 0 for Accessible to 4 for Cache. An interface inserted anywhere
// but last shifts the ones after it. A caller that passes one to code that will release it takes a
// reference first, as describe_object does.
GDBusInterfaceInfo* accessible_interface() { return parsed()->interfaces[0]; }
GDBusInterfaceInfo* application_interface() { return parsed()->interfaces[1]; }
GDBusInterfaceInfo* component_interface() { return parsed()->interfaces[2]; }
GDBusInterfaceInfo* action_interface() { return parsed()->interfaces[3]; }
GDBusInterfaceInfo* cache_interface() { return parsed()->interfaces[4]; }

}  // namespace host::a11y::atspi
