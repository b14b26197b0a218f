' Tarvelin stage map script for Surfer 7 and later.
' Sub Main above this template names the data file (Directory + File
' + ".dat": X stage, Y stage, then one column per Z item, tab separated),
' the sample, the axis labels and the Z labels ZLabel(1) to ZLabel(MaxCol),
' and calls GridAll. GridAll grids every Z column over the stage
' coordinates and draws one contour map of it, blanked outside the
' digitized boundary Directory + File + ".BLN" when there is one.
' Each map is saved as File + "_" + column + ".srf" beside the data.

Sub GridAll(Directory As String, File As String, Sample As String, MaxCol As Integer, _
            XLabel As String, YLabel As String, ZLabel() As String)
    Dim DataFile As String
    Dim BlankFile As String
    Dim GridFile As String
    Dim MapGrid As String
    Dim MapFile As String
    Dim Blank As Boolean
    Dim Column As Integer
    Dim i As Integer

    DataFile = Directory + File + ".dat"
    BlankFile = Directory + File + ".BLN"
    Blank = (Dir(BlankFile) <> "")

    Set SurferApp = CreateObject("Surfer.Application")
    SurferApp.Visible = True

    For i = 1 To MaxCol
        ' The Z items follow the X and Y stage columns.
        Column = i + 2
        GridFile = Directory + File + "_" + CStr(Column) + ".grd"
        MapFile = Directory + File + "_" + CStr(Column) + ".srf"

        SurferApp.GridData DataFile:=DataFile, xCol:=1, yCol:=2, zCol:=Column, _
            ShowReport:=False, OutGrid:=GridFile
        ' Blanked into a grid of its own: the whole grid stays for other maps.
        MapGrid = GridFile
        If Blank Then
            MapGrid = Directory + File + "_" + CStr(Column) + "_blanked.grd"
            SurferApp.GridBlank InGrid:=GridFile, BlankFile:=BlankFile, OutGrid:=MapGrid
        End If

        Set SurferDoc = SurferApp.Documents.Add
        Set SurferShapes = SurferDoc.Shapes
        Set SurferMapFrame = SurferShapes.AddContourMap(GridFileName:=MapGrid)
        Set SurferAxes = SurferMapFrame.Axes
        Set SurferAxis = SurferAxes("Bottom Axis")
        SurferAxis.Title = XLabel
        Set SurferAxis = SurferAxes("Left Axis")
        SurferAxis.Title = YLabel
        Set SurferText = SurferShapes.AddText(SurferMapFrame.Left, SurferMapFrame.Top + 0.5, _
            Sample + ": " + ZLabel(i))
        SurferDoc.SaveAs FileName:=MapFile
    Next i
End Sub
