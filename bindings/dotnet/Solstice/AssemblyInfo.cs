using System.Runtime.CompilerServices;

// The tests compare the native records' layout with the internal structs.
[assembly: InternalsVisibleTo("ZVK.Tests")]
